// How long the GIFs of the fitting benchmark take to reach the simulated device on its USB
// timing model (one 64-byte report per millisecond each way), as they are and fitted to the
// screen with --gif-fit: one whole download each, through the hub, the transfer worker and the
// HID link, as the window sends a picture.
//
//   gif_download_bench [GIF...]   (default: the 380-frame and the 1165 x 859 GIFs)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/corvelo_hub.h"
#include "bench_hub_view.h"
#include "picture/picture_conversion.h"
#include "platform/hid/hid_backend.h"
#include "platform/ui_loop.h"
#include "sim/simulated_device.h"
#include "support/test_files.h"

using namespace orvelo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using bench::NullView;

// Seconds for one download of `path`; negative when it failed.
double download_seconds(CorveloHub& hub, UiLoop& loop, NullView& view, const std::string& path) {
    const int before = view.ended;
    const auto start = std::chrono::steady_clock::now();
    hub.QueueTransfer(kTransferPicture, path, 2);
    loop.RunUntil([&] { return view.ended > before; }, 600s);
    if (view.ended == before || !view.last.ok()) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> gifs;
    for (int i = 1; i < argc; ++i) gifs.push_back(argv[i]);
    if (gifs.empty())
        gifs = {test::testdata_path("gif/valid/wuffs_gifplayer_muybridge_380_frames.gif"),
                test::testdata_path("gif/valid/wuffs_harvesters_1165x859.gif")};
    const fs::path fitted =
        fs::temp_directory_path() / ("orvelo-fitted-" + std::to_string(getpid()));
    UiLoop loop;
    use_virtual_hid_backend();
    auto device = sim::attach_simulated_device({.usbTiming = true});
    NullView view;
    int status = 0;
    {
        CorveloHub hub(view);
        hub.Start();
        if (!loop.RunUntil([&] { return view.connected; }, 5s)) return 1;
        std::printf("%-48s %10s %9s %10s %9s\n", "GIF", "bytes", "seconds", "fitted", "seconds");
        for (const std::string& gif : gifs) {
            PictureOptions options;
            options.gifFit = true;
            const CheckedPicture picture = check_picture(gif, options);
            if (!picture.result.ok || !picture.gif) {
                status = 1;
                continue;
            }
            std::ofstream(fitted, std::ios::binary)
                .write(reinterpret_cast<const char*>(picture.gif->data()),
                       static_cast<std::streamsize>(picture.gif->size()));
            const double before = download_seconds(hub, loop, view, gif);
            const double after = download_seconds(hub, loop, view, fitted.string());
            std::printf(
                "%-48s %10ju %9.2f %10zu %9.2f\n", fs::path(gif).filename().string().c_str(),
                static_cast<uintmax_t>(fs::file_size(gif)), before, picture.gif->size(), after);
            if (before < 0 || after < 0) status = 1;
        }
        hub.Stop();
    }
    device.reset();
    use_system_hid_backend();
    fs::remove(fitted);
    return status;
}
