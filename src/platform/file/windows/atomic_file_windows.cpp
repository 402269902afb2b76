// The careful replacement of atomic_file.h on Windows.
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file/atomic_file.h"
#include "platform/file/file.h"
#include "platform/windows/win_text.h"

namespace orvelo {

namespace {

namespace fs = std::filesystem;

std::string in_quotes(const std::string& text) {
    return "'" + text + "'";
}

std::string describe(const std::string& what, DWORD code) {
    return what + ": " + win::error_text(code);
}

void fail(OutputFailure& failure, OutputProblem problem, const std::string& file,
          std::string english) {
    failure.problem = problem;
    failure.file = file;
    failure.english = std::move(english);
}

// A failure the system explains: its own words go into the sentence in either language.
void fail_system(OutputFailure& failure, OutputProblem problem, const std::string& file,
                 const std::string& what, DWORD code) {
    fail(failure, problem, file, describe(what, code));
    failure.system = win::error_text(code);
}

std::string parent_of(const std::string& path) {
    const fs::path parent = path_from_utf8(path).parent_path();
    return parent.empty() ? std::string(".") : path_to_utf8(parent);
}

std::string folder_words(const std::string& path) {
    const fs::path parent = path_from_utf8(path).parent_path();
    if (!parent.empty()) return "the folder " + in_quotes(path_to_utf8(parent));
    return "the current folder " + in_quotes(current_directory());
}

// "dir\", "dir/", "." and ".." name folders, whatever is on the disk.
bool names_a_folder(const std::string& path) {
    if (path.empty() || path.back() == '/' || path.back() == '\\') return true;
    const fs::path name = path_from_utf8(path).filename();
    return name == "." || name == "..";
}

enum class Kind { kMissing, kRegular, kDirect, kFolder };

struct Place {
    std::string given;
    std::wstring wide;
    Kind kind = Kind::kMissing;
};

bool locate(const std::string& path, OutputSync sync, Place& place, OutputFailure& error) {
    place.given = path;
    place.wide = win::widen(path);
    if (path.empty()) {
        fail(error, OutputProblem::kNoName, path, "no file name given");
        return false;
    }
    if (names_a_folder(path)) {
        fail(error, OutputProblem::kNamesFolder, path,
             in_quotes(path) + " names a folder; give the name of a file");
        return false;
    }
    const DWORD attributes = GetFileAttributesW(place.wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            fail(error, OutputProblem::kNamesFolder, path,
                 in_quotes(path) + " is a folder; give the name of a file");
            return false;
        }
        place.kind = Kind::kRegular;
        HANDLE h = CreateFileW(place.wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            if (GetFileType(h) != FILE_TYPE_DISK) place.kind = Kind::kDirect;
            CloseHandle(h);
        }
        if (place.kind == Kind::kDirect) return true;
    } else {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
            fail_system(error, OutputProblem::kSystem, path, "cannot write " + in_quotes(path),
                        code);
            return false;
        }
    }
    if (place.kind == Kind::kRegular && sync == OutputSync::kPlain) return true;
    const std::string folder = parent_of(path);
    const DWORD folderAttributes = GetFileAttributesW(win::widen(folder).c_str());
    error.folder = folder;
    if (folderAttributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        const bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
        fail(error, missing ? OutputProblem::kFolderMissing : OutputProblem::kInFolder, path,
             "cannot write " + in_quotes(path) + ": " + folder_words(path) +
                 (missing ? " does not exist" : " cannot be read: " + win::error_text(code)));
        if (!missing) error.system = win::error_text(code);
        return false;
    }
    if ((folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        fail(error, OutputProblem::kFolderNotFolder, path,
             "cannot write " + in_quotes(path) + ": " + folder_words(path) + " is not a folder");
        return false;
    }
    return true;
}

// Runs the writer and closes the file; a failed flush's reason (a full disk) wins.
bool finish_writing(std::FILE* file, const AtomicWriteFn& write, const Place& place, bool durable,
                    OutputFailure& error) {
    errno = 0;
    std::string writerWords;
    bool ok = write(file, writerWords);
    if (!ok) {
        fail(error, OutputProblem::kWriter, place.given, writerWords);
        error.system = writerWords;
    }
    if (ok && (std::fflush(file) != 0 || std::ferror(file) != 0)) {
        fail(error, OutputProblem::kSystem, place.given,
             "cannot write " + in_quotes(place.given) + ": " + last_error_text());
        error.system = last_error_text();
        ok = false;
    }
    if (ok && durable) {
        HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
        if (!FlushFileBuffers(h)) {
            fail_system(error, OutputProblem::kSystem, place.given,
                        "cannot write " + in_quotes(place.given) + " to the disk", GetLastError());
            ok = false;
        }
    }
    if (std::fclose(file) != 0 && ok) {
        fail(error, OutputProblem::kSystem, place.given,
             "cannot write " + in_quotes(place.given) + ": " + last_error_text());
        error.system = last_error_text();
        ok = false;
    }
    return ok;
}

std::FILE* stream_over(HANDLE h, const Place& place, OutputFailure& error) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    std::FILE* file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        fail(error, OutputProblem::kSystem, place.given,
             "cannot write " + in_quotes(place.given) + ": " + last_error_text());
        error.system = last_error_text();
        if (fd >= 0) {
            _close(fd);
        } else {
            CloseHandle(h);
        }
    }
    return file;
}

bool write_to(const Place& place, DWORD disposition, const AtomicWriteFn& write,
              OutputFailure& error) {
    HANDLE h = CreateFileW(place.wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fail_system(error, OutputProblem::kSystem, place.given,
                    "cannot write " + in_quotes(place.given), GetLastError());
        return false;
    }
    std::FILE* file = stream_over(h, place, error);
    if (file == nullptr) return false;
    if (finish_writing(file, write, place, false, error)) return true;
    if (place.kind == Kind::kMissing) DeleteFileW(place.wide.c_str());
    return false;
}

// A short name beside the target that no other writer picks at the same time.
HANDLE create_temporary(const std::string& folder, std::wstring& name) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = win::widen(folder) + L"\\.orvelo-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(counter++);
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

// Wine's ReplaceFileW refuses a bare file name ("Directory name invalid"): it is given full
// paths, which every system takes.
std::wstring full_path(const std::wstring& path) {
    std::error_code ec;
    const fs::path full = fs::absolute(fs::path(path), ec);
    return ec ? path : full.native();
}

bool put_in_place(const Place& place, const std::wstring& temp, OutputFailure& error) {
    if (place.kind == Kind::kRegular) {
        // Keeps the earlier file's attributes, access list and creation time.
        if (ReplaceFileW(full_path(place.wide).c_str(), full_path(temp).c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
            return true;
        const DWORD code = GetLastError();
        // Refused outright (a read-only or locked file): the earlier file is as it was.
        if (code != ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
            code != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 && code != ERROR_UNABLE_TO_REMOVE_REPLACED) {
            fail_system(error, OutputProblem::kSystem, place.given,
                        "cannot replace " + in_quotes(place.given), code);
            return false;
        }
    }
    if (MoveFileExW(temp.c_str(), place.wide.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    fail_system(error, OutputProblem::kSystem, place.given,
                "cannot replace " + in_quotes(place.given), GetLastError());
    return false;
}

bool replace_regular(const Place& place, const AtomicWriteFn& write, OutputFailure& error) {
    std::wstring temp;
    HANDLE h = create_temporary(parent_of(place.given), temp);
    if (h == INVALID_HANDLE_VALUE) {
        fail_system(error, OutputProblem::kInFolder, place.given,
                    "cannot write " + in_quotes(place.given) + " in " + folder_words(place.given),
                    GetLastError());
        return false;
    }
    std::FILE* file = stream_over(h, place, error);
    bool ok = file != nullptr && finish_writing(file, write, place, true, error);
    ok = ok && put_in_place(place, temp, error);
    // Left behind only when the earlier file is gone and the new one could not take its name:
    // then the temporary file holds the only copy of the content.
    if (!ok && GetFileAttributesW(temp.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (place.kind == Kind::kRegular &&
            GetFileAttributesW(place.wide.c_str()) == INVALID_FILE_ATTRIBUTES) {
            error.english += " (the new content is kept in " + in_quotes(win::narrow(temp)) + ")";
        } else {
            DeleteFileW(temp.c_str());
        }
    }
    return ok;
}

bool same_identity(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    auto info = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& out) {
        HANDLE h = CreateFileW(win::widen(path).c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool ok = GetFileInformationByHandle(h, &out) != 0;
        CloseHandle(h);
        return ok;
    };
    return info(a, ia) && info(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

std::wstring full_name(const std::string& path) {
    std::error_code ec;
    // Made absolute first: a relative name whose first folder is missing would stay relative.
    const fs::path absolute = fs::absolute(path_from_utf8(path), ec);
    std::wstring name = fs::weakly_canonical(absolute, ec).native();
    if (ec) name = absolute.lexically_normal().native();
    // Names on Windows are compared without regard to case.
    CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    return name;
}

}  // namespace

bool replace_file_atomically(const std::string& path, const AtomicWriteFn& write,
                             OutputFailure& failure, OutputSync sync) {
    failure = {};
    Place place;
    if (!locate(path, sync, place, failure)) return false;
    if (place.kind == Kind::kDirect) return write_to(place, OPEN_EXISTING, write, failure);
    if (sync == OutputSync::kPlain) return write_to(place, CREATE_ALWAYS, write, failure);
    return replace_regular(place, write, failure);
}

bool replace_file_atomically(const std::string& path, const uint8_t* data, size_t size,
                             OutputFailure& failure) {
    return replace_file_atomically(
        path,
        [&](std::FILE* file, std::string& err) {
            if (size != 0 && std::fwrite(data, 1, size, file) != size) {
                err = "cannot write " + in_quotes(path) + ": " + last_error_text();
                return false;
            }
            return true;
        },
        failure);
}

bool check_output_path(const std::string& path, std::string& error) {
    Place place;
    OutputFailure failure;
    if (locate(path, OutputSync::kDurable, place, failure)) return true;
    error = failure.english;
    return false;
}

bool names_same_file(const std::string& a, const std::string& b) {
    const bool aExists = GetFileAttributesW(win::widen(a).c_str()) != INVALID_FILE_ATTRIBUTES;
    const bool bExists = GetFileAttributesW(win::widen(b).c_str()) != INVALID_FILE_ATTRIBUTES;
    if (aExists && bExists) return same_identity(a, b);
    if (aExists != bExists) return false;
    return full_name(a) == full_name(b);
}

bool sync_folder_contents(const std::string& folder, std::string& error) {
    // Windows has no flush of a whole folder for an ordinary user: each file is flushed.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path_from_utf8(folder), ec)) {
        if (!entry.is_regular_file(ec)) continue;
        HANDLE h =
            CreateFileW(entry.path().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;  // not ours to flush
        const bool flushed = FlushFileBuffers(h) != 0;
        const DWORD code = GetLastError();
        CloseHandle(h);
        if (!flushed) {
            error =
                describe("cannot write the files in " + in_quotes(folder) + " to the disk", code);
            return false;
        }
    }
    if (ec) {
        error = "cannot write the files in " + in_quotes(folder) + " to the disk: " + ec.message();
        return false;
    }
    return true;
}

}  // namespace orvelo
