// Text written to a real Windows console: the console must show the characters whatever its
// code page, and keep the code page its user set. The test makes a console of its own and reads
// back what the console holds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/windows/win_text.h"

using namespace orvelo;

namespace {

// The characters of the console's row `row`, trailing blanks dropped.
std::wstring console_row(HANDLE console, SHORT row) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(console, &info)) return L"(no screen buffer)";
    std::wstring cells(static_cast<size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    if (!ReadConsoleOutputCharacterW(console, cells.data(), static_cast<DWORD>(cells.size()),
                                     COORD{0, row}, &read))
        return L"(unreadable)";
    cells.resize(read);
    cells.erase(cells.find_last_not_of(L' ') + 1);
    return cells;
}

}  // namespace

// "Grüße Ωmega" sent as UTF-8 bytes would show as "Gr├╝├ƒe ╬⌐mega" in code page 437.
TEST(WindowsConsole, TextShowsAsCharactersAndTheCodePageStays) {
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << win::error_text(GetLastError());
    // Wine makes a working console only on an X display (scripts/windows-tests.sh gives it one);
    // without, the console it hands out has no code page and no screen buffer.
    if (GetConsoleOutputCP() == 0) {
        FreeConsole();
        GTEST_SKIP() << "no working console here (Wine without a display)";
    }
    ASSERT_TRUE(SetConsoleOutputCP(437));
    // Read and write: the screen buffer is read back through the same handle.
    HANDLE handle =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << win::error_text(GetLastError());
    std::FILE* console = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(handle), 0), "w");
    ASSERT_NE(console, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO before{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(handle, &before));

    EXPECT_TRUE(write_text(console, "Grüße Ωmega\r\n"));
    EXPECT_TRUE(print_text(console, "%s %d\n", "second line", 2));

    const SHORT row = before.dwCursorPosition.Y;
    EXPECT_EQ(win::narrow(console_row(handle, row)), "Grüße Ωmega");
    EXPECT_EQ(win::narrow(console_row(handle, static_cast<SHORT>(row + 1))), "second line 2");
    EXPECT_EQ(GetConsoleOutputCP(), 437u);
    std::fclose(console);
    FreeConsole();
}
