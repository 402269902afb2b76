/*
 * Builds the advice for a device that refuses this user, as a window's text or as a terminal line.
 * Both forms look at whether the fix names an installed rule, choose the install or the apply text
 * by it, and hand over to fill, which puts the words into the table's text. The caller passes the
 * language on each call; the process flag is not read here.
 */
#include "app/texts/access_words.h"

#include "app/texts/text_fill.h"

namespace orvelo {

namespace {

// {0} is the device's path, {1} the system's reason, {2} the installed rule's path and {3}
// root's commands.
enum class AccessText {
    kTitle,
    kInstall,      // the window: no rule installed
    kApply,        // the window: the rule installed but not applied
    kInstallLine,  // the terminal
    kApplyLine,    //
    kCount,
};

// Rows follow AccessText's order; two swapped rows would still compile and give the wrong advice.
constexpr auto kAccessTexts = text_table<AccessText>({
    {"The device cannot be opened", "无法打开设备"},
    {"The device is plugged in ({0}), but this user may not open it: {1}\n\n"
     "Install the orvelo package, which brings the udev rule, or run as root in orvelo's "
     "source folder:\n\n{3}",
     "设备已插入（{0}），但当前用户无权打开它：{1}\n\n"
     "请安装 orvelo 软件包（其中含 udev 规则），或在 orvelo 源码目录中以 root 身份运行：\n\n{3}"},
    {"The device is plugged in ({0}), but this user may not open it: {1}\n\n"
     "The udev rule is installed ({2}) but not yet applied to the device. Plug the device in "
     "again, or run as root:\n\n{3}\n\n"
     "The rule lets in the user logged in at this computer's screen, not a remote login.",
     "设备已插入（{0}），但当前用户无权打开它：{1}\n\n"
     "udev 规则已安装（{2}），但尚未应用到该设备。请重新插拔设备，或以 root 身份运行：\n\n{3}\n\n"
     "该规则只授权给在本机屏幕前登录的用户，远程登录无效。"},
    {"fix: install the orvelo package, or as root in orvelo's source folder: {3}",
     "解决办法：安装 orvelo 软件包，或在 orvelo 源码目录中以 root 身份运行：{3}"},
    {"fix: the udev rule {2} is installed but not yet applied to the device: plug it in again, "
     "or as root: {3} (the rule lets in the user logged in at this computer's screen, not a "
     "remote login)",
     "解决办法：udev 规则 {2} 已安装，但尚未应用到该设备：请重新插拔设备，或以 root 身份运行：{3}"
     "（该规则只授权给在本机屏幕前登录的用户，远程登录无效）"},
});

std::string fill(AccessText id, const DeviceAccessFix& fix, const std::string& path,
                 const std::string& reason, const char* separator, Language language) {
    // The words go in by position, so their order here must match {0} to {3}. A text may leave
    // some out, as the install texts do with {2}.
    return fill_in(kAccessTexts(id, language),
                   {path, reason, fix.installedRule, join_commands(fix, separator)});
}

}  // namespace

std::string access_fix_title(Language language) {
    return std::string(kAccessTexts(AccessText::kTitle, language));
}

std::string access_fix_words(const DeviceAccessFix& fix, const std::string& path,
                             const std::string& reason, Language language) {
    // An empty rule path stands for no rule installed, so the advice is to install one rather than
    // to apply it.
    const AccessText id = fix.installedRule.empty() ? AccessText::kInstall : AccessText::kApply;
    return fill(id, fix, path, reason, "\n", language);
}

std::string access_fix_line(const DeviceAccessFix& fix, Language language) {
    const AccessText id =
        fix.installedRule.empty() ? AccessText::kInstallLine : AccessText::kApplyLine;
    // The terminal texts use neither {0} nor {1}, so path and reason stay empty. Joined by &&, the
    // commands stop at the first that fails.
    return fill(id, fix, {}, {}, " && ", language);
}

}  // namespace orvelo
