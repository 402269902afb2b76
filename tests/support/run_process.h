// Runs a program as a user would from a script: no terminal, stdin empty, output captured.
// Arguments and the working folder are UTF-8 on every system.
#pragma once

#ifdef _WIN32
#include <functional>
#include <thread>

#include "platform/windows/win_text.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

namespace orvelo::test {

struct ProcessResult {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};

#ifdef _WIN32

// One argument as the child's CommandLineToArgvW (and the C runtime) will read it back:
// quoted when it is empty or holds blanks or quotes; backslashes are doubled only where they
// come before a quote, the one that is written or the closing one.
inline std::wstring quote_windows_argument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(2 * backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

inline ProcessResult run_process(const std::vector<std::string>& argv,
                                 const std::string& workDir = "") {
    ProcessResult result;
    if (argv.empty()) return result;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) return result;
    win::UniqueHandle outReader(outRead), outWriter(outWrite);
    if (!CreatePipe(&errRead, &errWrite, &inherit, 0)) return result;
    win::UniqueHandle errReader(errRead), errWriter(errWrite);
    win::UniqueHandle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inherit, OPEN_EXISTING, 0, nullptr));
    if (!input) return result;
    // The reading ends stay here: a child holding one would keep its own output open.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    // The child inherits the three handles of its standard streams and no other.
    HANDLE handles[3] = {input.get(), outWrite, errWrite};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> attributeBuffer(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBuffer.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return result;
    const bool listed = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                  handles, sizeof handles, nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = outWrite;
    startup.StartupInfo.hStdError = errWrite;
    if (listed) startup.lpAttributeList = attributes;

    const std::wstring program = win::widen(argv[0]);
    std::wstring commandLine;
    for (const std::string& arg : argv) {
        if (!commandLine.empty()) commandLine.push_back(L' ');
        commandLine += quote_windows_argument(win::widen(arg));
    }
    const std::wstring folder = win::widen(workDir);
    PROCESS_INFORMATION child{};
    const BOOL started =
        CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &child);
    DeleteProcThreadAttributeList(attributes);
    // Only the child holds the writing ends now: the pipes end when it does.
    outWriter.reset();
    errWriter.reset();
    input.reset();
    if (!started) return result;
    win::UniqueHandle process(child.hProcess), thread(child.hThread);

    // Both pipes at once: a child that fills one while this side waits on the other would
    // never end.
    auto drain = [](HANDLE pipe, std::string& into) {
        char buf[4096];
        DWORD n = 0;
        while (ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0) into.append(buf, n);
    };
    std::thread errors(drain, errRead, std::ref(result.err));
    drain(outRead, result.out);
    errors.join();
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.get(), &code)) {
        // Exception codes (0xC0000005 for a crash) are no exit status.
        result.status = code >= 0xC0000000u ? -1 : static_cast<int>(code);
    }
    return result;
}

#else

inline ProcessResult run_process(const std::vector<std::string>& argv,
                                 const std::string& workDir = "") {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(127);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    ProcessResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

#endif

}  // namespace orvelo::test
