// --serial COMn: the port is opened once the window is up, as the firmware dialog's open
// button would open it; a port that cannot be opened is told in pane 0 and in a message box.
#include "app/texts/status_texts.h"
#include "window_fixture.h"

namespace orvelo::win32::testing {
namespace {

TEST_F(WindowTest, SerialPortOfTheCommandLineThatCannotBeOpenedIsTold) {
    WindowOptions options;
    options.serialPort = "COM199";
    std::string message;
    std::unique_ptr<NextDialog> box;
    OpenWindow(options, false);
    box = std::make_unique<NextDialog>(m_dlg->hwnd(), [&](HWND b) {
        message = box_text(b);
        answer(IDOK)(b);
    });
    EXPECT_TRUE(PumpUntil([&] {
        return box->Seen() && Pane(kStatusPaneLink) == text(Text::PortError);
    })) << Pane(kStatusPaneLink);
    box->Wait();
    EXPECT_EQ(message.rfind("port error", 0), 0u) << message;
}

}  // namespace
}  // namespace orvelo::win32::testing
