/*
 * Does the path and file work through Win32 calls, taking and returning UTF-8 while the system
 * gets wide strings. A data file is checked by attributes, opened as a handle, checked again by
 * handle type, then passed on to a C descriptor and a stream, and ownership moves along at each
 * step. Path queries fall back to the given path or "." when the system refuses.
 */
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <system_error>

#include "platform/file/file.h"
#include "platform/windows/win_text.h"

namespace orvelo {

std::FILE* open_file(const std::string& path, const char* mode, std::string* error) {
    std::FILE* f = _wfopen(win::widen(path).c_str(), win::widen(mode).c_str());
    if (f == nullptr && error != nullptr) *error = last_error_text();
    return f;
}

namespace {

// The same file when the volume and the file index agree.
bool file_identity(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
    // GetStdHandle gives null when the process has no standard output, so null is refused along
    // with INVALID_HANDLE_VALUE.
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetFileInformationByHandle(h, &info) != 0;
}

}  // namespace

OpenedFile open_regular_file(const std::string& path) {
    OpenedFile opened;
    const std::wstring wide = win::widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        opened.error = win::error_text(GetLastError());
        return opened;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        opened.notRegular = true;
        opened.node = NodeKind::kFolder;
        return opened;
    }
    // Others may go on reading and writing the file, but without FILE_SHARE_DELETE it can't be
    // deleted or renamed while this handle is open.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        opened.error = win::error_text(GetLastError());
        return opened;
    }
    // Devices (NUL, CON, COM1 ...) and pipes are not files of data.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        opened.notRegular = true;
        opened.node = GetFileType(h) == FILE_TYPE_PIPE ? NodeKind::kFifo : NodeKind::kCharDevice;
        CloseHandle(h);
        return opened;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size)) {
        opened.error = win::error_text(GetLastError());
        CloseHandle(h);
        return opened;
    }
    // Once this succeeds the descriptor owns the handle. Before that, failures must call
    // CloseHandle; after it, _close(fd) alone releases both, and a second CloseHandle would hit a
    // handle already closed.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        opened.error = last_error_text();
        CloseHandle(h);
        return opened;
    }
    opened.file = _fdopen(fd, "rb");
    if (opened.file == nullptr) {
        opened.error = last_error_text();
        _close(fd);
        return opened;
    }
    opened.size = static_cast<uint64_t>(size.QuadPart);
    return opened;
}

bool names_standard_output(const std::string& path) {
    if (path.empty()) return false;
    BY_HANDLE_FILE_INFORMATION out{}, named{};
    if (!file_identity(GetStdHandle(STD_OUTPUT_HANDLE), out)) return false;
    // Zero access asks only for the file's metadata, so the open needs no read or write right, and
    // the wide sharing lets it coexist with the handle that standard output holds. The backup flag
    // lets a folder be opened too.
    HANDLE h = CreateFileW(win::widen(path).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool known = file_identity(h, named);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    // Without known, the zeroed fields of a failed lookup would be compared as if they were real.
    return known && out.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
           out.nFileIndexHigh == named.nFileIndexHigh && out.nFileIndexLow == named.nFileIndexLow;
}

bool can_write_in_folder(const std::string& folder, std::string& error) {
    // Windows decides by access lists that only an attempt answers truly; a read-only folder
    // attribute does not stop new files. What stops them shows when the file is made.
    const DWORD attributes = GetFileAttributesW(win::widen(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = win::error_text(GetLastError());
        return false;
    }
    return true;
}

std::filesystem::path path_from_utf8(const std::string& utf8) {
    return std::filesystem::path(win::widen(utf8));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    return win::narrow(path.native());
}

std::string current_directory() {
    // The first call returns the size with the terminator, the second the length without it: for
    // C:\a that is 5, then 4. If the directory changed to a longer one in between, n is at least
    // needed and the buffer holds no usable path.
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0) return ".";
    std::wstring buffer(needed, L'\0');
    const DWORD n = GetCurrentDirectoryW(needed, buffer.data());
    if (n == 0 || n >= needed) return ".";
    buffer.resize(n);
    return win::narrow(buffer);
}

// The system resolves "." and ".." by text alone and doesn't check that the file exists. The size
// and length are handled as in current_directory, but failure returns the path as given.
std::string absolute_path(const std::string& path) {
    if (path.empty()) return path;
    const std::wstring wide = win::widen(path);
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring buffer(needed, L'\0');
    const DWORD n = GetFullPathNameW(wide.c_str(), needed, buffer.data(), nullptr);
    if (n == 0 || n >= needed) return path;
    buffer.resize(n);
    return win::narrow(buffer);
}

// canonical needs an existing path, so a missing file gives back its name unchanged.
std::string canonical_name(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::canonical(path_from_utf8(path), ec);
    return ec ? path : path_to_utf8(full);
}

bool local_time(std::time_t when, std::tm& out) {
    // localtime_s takes the result first and returns zero on success, the reverse of localtime_r
    // on both counts.
    return localtime_s(&out, &when) == 0;
}

bool stdout_is_terminal() {
    return _isatty(_fileno(stdout)) != 0;
}

}  // namespace orvelo
