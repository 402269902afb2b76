#include "gui/gui_texts.h"

#include "platform/hid/udev_rule.h"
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
     "请安装 orvelo 软件包（其中含 udev 规则），或在 orvelo 源码目录中以 root 身份运行：\n\n%3",
     "The device is plugged in (%1), but this user may not open it: %2\n\n"
     "Install the orvelo package, which brings the udev rule, or run as root in orvelo's "
     "source folder:\n\n%3"},
    {"设备已插入（%1），但当前用户无权打开它：%2\n\n"
     "udev 规则已安装（%3），但尚未应用到该设备。请重新插拔设备，或以 root 身份运行：\n\n%4\n\n"
     "该规则只授权给在本机屏幕前登录的用户，远程登录无效。",
     "The device is plugged in (%1), but this user may not open it: %2\n\n"
     "The udev rule is installed (%3) but not yet applied to the device. Plug the device in "
     "again, or run as root:\n\n%4\n\n"
     "The rule lets in the user logged in at this computer's screen, not a remote login."},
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

Language ui_language() {
    return g_isChinese.load() != 0 ? Language::kChinese : Language::kEnglish;
}

std::string gui_text(GuiText id) {
    const Pair& p = kTexts[static_cast<int>(id)];
    return g_isChinese.load() != 0 ? p.chinese : p.english;
}

QString udev_fix_text(const QString& path, const QString& reason) {
    const UdevFix fix = udev_fix();
    const QString commands = QString::fromStdString(join_commands(fix, "\n"));
    if (fix.installedRule.empty())
        return QString::fromStdString(gui_text(GuiText::UdevFix)).arg(path, reason, commands);
    return QString::fromStdString(gui_text(GuiText::UdevApply))
        .arg(path, reason, QString::fromStdString(fix.installedRule), commands);
}

}  // namespace orvelo
