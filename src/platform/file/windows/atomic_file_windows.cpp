// The system's steps of the careful replacement on Windows: the temporary file flushed with
// FlushFileBuffers and put in place with ReplaceFileW, which keeps the earlier file's
// attributes and access list (MoveFileExW, written through, for a new file).
#include <fcntl.h>
#include <io.h>

#include <filesystem>
#include <system_error>

#include "platform/file/atomic_file.h"
#include "platform/file/atomic_file_system.h"
#include "platform/file/file.h"
#include "platform/windows/win_text.h"

namespace orvelo {

namespace atomic_file {

namespace {

namespace fs = std::filesystem;

std::string parent_of(const std::string& path) {
    const fs::path parent = path_from_utf8(path).parent_path();
    return parent.empty() ? std::string(".") : path_to_utf8(parent);
}

std::FILE* stream_over(HANDLE h, const Place& place, OutputFailure& failure) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    std::FILE* file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        fail(failure, OutputProblem::kSystem, place, last_error_text());
        if (fd >= 0) {
            _close(fd);
        } else {
            CloseHandle(h);
        }
    }
    return file;
}

std::FILE* open_for_writing(const Place& place, DWORD disposition, OutputFailure& failure) {
    HANDLE h = CreateFileW(win::widen(place.given).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        fail(failure, OutputProblem::kSystem, place, win::error_text(GetLastError()));
        return nullptr;
    }
    return stream_over(h, place, failure);
}

// Wine's ReplaceFileW refuses a bare file name ("Directory name invalid"): it is given full
// paths, which every system takes.
std::wstring full_path(const std::wstring& path) {
    std::error_code ec;
    const fs::path full = fs::absolute(fs::path(path), ec);
    return ec ? path : full.native();
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

bool find_place(Place& place, OutputFailure& failure) {
    const std::wstring wide = win::widen(place.given);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
            fail(failure, OutputProblem::kSystem, place, win::error_text(code));
            return false;
        }
        place.kind = PlaceKind::kMissing;
        return true;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        place.kind = PlaceKind::kFolder;
        return true;
    }
    place.kind = PlaceKind::kRegular;
    HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        if (GetFileType(h) != FILE_TYPE_DISK) place.kind = PlaceKind::kDirect;
        CloseHandle(h);
    }
    return true;
}

FolderState check_folder(const std::string& folder, std::string& system) {
    const DWORD attributes = GetFileAttributesW(win::widen(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return FolderState::kMissing;
        system = win::error_text(code);
        return FolderState::kUnreadable;
    }
    // Whether the folder takes a new name shows only when the temporary file is made.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FolderState::kUsable
                                                        : FolderState::kNotFolder;
}

// A device (NUL, CON, a COM port) is written directly.
std::FILE* open_direct(const Place& place, OutputFailure& failure) {
    return open_for_writing(place, OPEN_EXISTING, failure);
}

std::FILE* open_in_place(const Place& place, OutputFailure& failure) {
    return open_for_writing(place, CREATE_ALWAYS, failure);
}

// A short name beside the target that no other writer picks at the same time.
std::FILE* create_temporary(const Place& place, Temporary& temp, OutputFailure& failure) {
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        temp.path = parent_of(place.given) + "\\" + temporary_name(GetCurrentProcessId());
        h = CreateFileW(win::widen(temp.path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        fail_in_folder(failure, place, win::error_text(GetLastError()));
        return nullptr;
    }
    std::FILE* file = stream_over(h, place, failure);
    if (file == nullptr) DeleteFileW(win::widen(temp.path).c_str());
    return file;
}

bool flush_to_disk(std::FILE* file, std::string& system) {
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (FlushFileBuffers(h)) return true;
    system = win::error_text(GetLastError());
    return false;
}

bool put_in_place(const Place& place, const Temporary& temp, OutputFailure& failure) {
    const std::wstring target = win::widen(place.given);
    const std::wstring wideTemp = win::widen(temp.path);
    if (place.kind == PlaceKind::kRegular) {
        // Keeps the earlier file's attributes, access list and creation time.
        if (ReplaceFileW(full_path(target).c_str(), full_path(wideTemp).c_str(), nullptr,
                         REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
            return true;
        const DWORD code = GetLastError();
        // Refused outright (a read-only or locked file): the earlier file is as it was.
        if (code != ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
            code != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 && code != ERROR_UNABLE_TO_REMOVE_REPLACED) {
            fail(failure, OutputProblem::kNotReplaced, place, win::error_text(code));
            return false;
        }
    }
    if (MoveFileExW(wideTemp.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    fail(failure, OutputProblem::kNotReplaced, place, win::error_text(GetLastError()));
    return false;
}

void end_temporary(const Place& place, Temporary& temp, bool ok, OutputFailure& failure) {
    const std::wstring wideTemp = win::widen(temp.path);
    if (ok || !exists(wideTemp)) return;
    // Left behind only when the earlier file is gone and the new one could not take its name:
    // then the temporary file holds the only copy of the content.
    if (place.kind == PlaceKind::kRegular && !exists(win::widen(place.given))) {
        failure.keptIn = temp.path;
    } else {
        DeleteFileW(wideTemp.c_str());
    }
}

void remove_file(const std::string& path) {
    DeleteFileW(win::widen(path).c_str());
}

FileIdentity file_identity(const std::string& path) {
    FileIdentity identity;
    const std::wstring wide = win::widen(path);
    identity.exists = exists(wide);
    if (!identity.exists) return identity;
    HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return identity;
    BY_HANDLE_FILE_INFORMATION info{};
    identity.known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return identity;
}

std::string comparable_name(const std::string& path) {
    std::error_code ec;
    // Made absolute first: a relative name whose first folder is missing would stay relative.
    const fs::path absolute = fs::absolute(path_from_utf8(path), ec);
    std::wstring name = fs::weakly_canonical(absolute, ec).native();
    if (ec) name = absolute.lexically_normal().native();
    // Names on Windows are compared without regard to case.
    CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    return win::narrow(name);
}

}  // namespace atomic_file

bool sync_folder_contents(const std::string& folder, OutputFailure& failure) {
    failure = {};
    failure.folder = folder;
    // Windows has no flush of a whole folder for an ordinary user: each file is flushed.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_from_utf8(folder), ec)) {
        if (!entry.is_regular_file(ec)) continue;
        HANDLE h =
            CreateFileW(entry.path().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;  // not ours to flush
        const bool flushed = FlushFileBuffers(h) != 0;
        const DWORD code = GetLastError();
        CloseHandle(h);
        if (!flushed) {
            failure.problem = OutputProblem::kFolderNotSynced;
            failure.system = win::error_text(code);
            return false;
        }
    }
    if (ec) {
        failure.problem = OutputProblem::kFolderNotSynced;
        failure.system = ec.message();
        return false;
    }
    failure.folder.clear();
    return true;
}

}  // namespace orvelo
