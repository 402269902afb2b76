// The simulated device on a pseudo-terminal, for driving a serial port from outside this
// process: the Windows build's orvelo-cli.exe under Wine reaches it as COM1.
//
//   serial_device_stand_in OUTDIR
//
// Prints "pty PATH" once the device listens. Then, for every line "state" on standard input,
// writes the pictures and the firmware it stored into OUTDIR (picture-1.bin, picture-2.bin,
// firmware.bin) and prints what else it holds, one "key value" per line, ending with "end".
// Standard input at its end stops it.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "sim/simulated_device.h"

using namespace orvelo;

namespace {

void save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void report(const sim::DeviceState& s, const std::string& dir) {
    for (const auto& [slot, bytes] : s.pictures) {
        save(dir + "/picture-" + std::to_string(slot) + ".bin", bytes);
        std::printf("picture %u %zu\n", slot, bytes.size());
    }
    if (s.firmware) {
        save(dir + "/firmware.bin", s.firmware->bytes);
        std::printf("firmware %zu 0x%X\n", s.firmware->bytes.size(), s.firmware->loadAddress);
    }
    if (s.clock)
        std::printf("clock %04d-%02u-%02u %02u:%02u:%02u\n", s.clock->year, s.clock->month,
                    s.clock->day, s.clock->hour, s.clock->minute, s.clock->second);
    if (s.displayMode) std::printf("display %u\n", *s.displayMode);
    if (s.iconMask) std::printf("icons 0x%04X\n", *s.iconMask);
    if (s.battery) std::printf("battery %u\n", *s.battery);
    std::printf("format %u\n", s.formatCount);
    std::printf("rejected %u\n", s.framesRejected);
    std::printf("end\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    std::string error;
    auto device = sim::open_simulated_serial_device(&error);
    if (!device) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", error.c_str());
        return 1;
    }
    std::printf("pty %s\n", device->SlavePath().c_str());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "state") report(device->State(), argv[1]);
    }
    return 0;
}
