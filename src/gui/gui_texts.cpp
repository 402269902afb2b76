#include "gui/gui_texts.h"

#include "app/texts/current_language.h"
#include "platform/hid/udev_rule.h"

namespace orvelo {

namespace {

constexpr auto kTexts = text_table<GuiText>({
    {"&Help", "帮助(&H)"},
    {"The device cannot be opened", "无法打开设备"},
    {"The device is plugged in (%1), but this user may not open it: %2\n\n"
     "Install the orvelo package, which brings the udev rule, or run as root in orvelo's "
     "source folder:\n\n%3",
     "设备已插入（%1），但当前用户无权打开它：%2\n\n"
     "请安装 orvelo 软件包（其中含 udev 规则），或在 orvelo 源码目录中以 root 身份运行：\n\n%3"},
    {"The device is plugged in (%1), but this user may not open it: %2\n\n"
     "The udev rule is installed (%3) but not yet applied to the device. Plug the device in "
     "again, or run as root:\n\n%4\n\n"
     "The rule lets in the user logged in at this computer's screen, not a remote login.",
     "设备已插入（%1），但当前用户无权打开它：%2\n\n"
     "udev 规则已安装（%3），但尚未应用到该设备。请重新插拔设备，或以 root 身份运行：\n\n%4\n\n"
     "该规则只授权给在本机屏幕前登录的用户，远程登录无效。"},
});

}  // namespace

std::string gui_text(GuiText id) {
    return std::string(kTexts(id, current_language()));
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
