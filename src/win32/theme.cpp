/*
 * Asks uxtheme, when present, to paint a page with the tab's texture.
 */
#include "win32/theme.h"

namespace orvelo::win32 {

void use_tab_background(HWND page) {
    using EnableThemeDialogTextureFn = HRESULT(WINAPI*)(HWND, DWORD);
    // ETDT_ENABLE | ETDT_USETABTEXTURE
    constexpr DWORD kEnableTab = 0x2 | 0x4;
    // Looked up on the first call only. The library is not freed, so the function pointer stays
    // valid for later pages.
    static const auto enable = [] {
        HMODULE uxtheme = LoadLibraryW(L"uxtheme.dll");
        return uxtheme == nullptr
                   ? nullptr
                   : reinterpret_cast<EnableThemeDialogTextureFn>(reinterpret_cast<void*>(
                         GetProcAddress(uxtheme, "EnableThemeDialogTexture")));
    }();
    if (enable != nullptr) enable(page, kEnableTab);
}

}  // namespace orvelo::win32
