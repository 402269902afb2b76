#include "gui/gui_texts.h"

#include "platform/process_flags.h"

namespace orvelo {

namespace {
struct Pair {
    const char* chinese;
    const char* english;
};

// Indexed by GuiText.
constexpr Pair kTexts[] = {
    {"帮助(&H)", "&Help"},
    {"关于 orvelo(&A)...", "关于 orvelo(&A)..."},
    {"设备无权限", "device: no permission"},
    {"无法打开设备", "The device cannot be opened"},
    {"设备已插入（%1），但当前用户无权打开它：%2\n\n"
     "安装 udev 规则后即可使用（以 root 身份运行，然后重新插拔设备）：\n\n%3",
     "The device is plugged in (%1), but this user may not open it: %2\n\n"
     "Install the udev rule once, as root, and plug the device in again:\n\n%3"},
    {"图片未采用：%1", "picture not used: %1"},
    {"图标测试", "icons"},
    {"设备报错", "device error"},
    {"设备拒收", "refused by device"},
    {"设备无应答", "no reply"},
    {"文件不可用", "file unusable"},
    {"正在关闭", "closing"},
    {"未发送：设备未连接", "not sent: no device"},
    {"未发送：设备未连接", "not sent: no device"},
    {"下载进度", "download progress"},
};
}  // namespace

const char* const kUdevFixCommands =
    "cp packaging/70-orvelo.rules /etc/udev/rules.d/\n"
    "udevadm control --reload\n"
    "udevadm trigger --subsystem-match=hidraw";

Language ui_language() {
    return g_isChinese.load() != 0 ? Language::kChinese : Language::kEnglish;
}

std::string gui_text(GuiText id) {
    const Pair& p = kTexts[static_cast<int>(id)];
    return g_isChinese.load() != 0 ? p.chinese : p.english;
}

}  // namespace orvelo
