#include "win32/win32_app.h"

#include <memory>

#include "platform/hid/hid_backend.h"
#include "sim/simulated_device.h"
#include "win32/console_close.h"
#include "win32/corvelo_dlg.h"
#include "win32/dpi.h"
#include "win32/win32_ui_dispatcher.h"

namespace orvelo::win32 {

void prepare_process_for_windows() {
    become_dpi_aware();
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
}

int run_window(const WindowOptions& options) {
    prepare_process_for_windows();
    Win32UiDispatcher dispatcher;
    std::unique_ptr<sim::SimulatedDevice> simulator;
    if (options.simulateDevice) {
        use_virtual_hid_backend();
        // At the pace of the real device's USB link, so that a download shows its progress
        // as it would with the hardware.
        simulator = sim::attach_simulated_device(sim::SimOptions{.usbTiming = true});
    }
    int status = 0;
    {
        auto dlg = std::make_unique<CorveloDlg>(options);
        if (!dlg->Create()) {
            MessageBoxW(nullptr, L"The window could not be created.", L"orvelo",
                        MB_OK | MB_ICONERROR);
            return 1;
        }
        ConsoleCloseRequest console(dlg->hwnd());
        if (simulator) dlg->WatchDeviceScreen(*simulator);
        // The end of the program's loop, and of any message box or dialog open above it.
        dlg->OnShutDownFinished([] { PostQuitMessage(0); });
        dlg->Show();
        dlg->Start(HubOptions{.enableHid = true, .watchDevices = !options.simulateDevice});
        MSG msg;
        BOOL got;
        while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
            if (got == -1) {
                status = 1;
                break;
            }
            if (dlg->PreTranslateMessage(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        dlg->ShutDown();
        console.Finished();
    }
    // Nothing is left to send records; release anything that still tries.
    dispatcher.Shutdown();
    return status;
}

}  // namespace orvelo::win32
