/*
 * Checks firmware_load_address on bare path strings: whether a name is accepted, and which load
 * address its extension selects.
 */
#include <gtest/gtest.h>

#include "transfer/transfer_engine.h"

using namespace orvelo;

TEST(FirmwareLoadAddress, TheFileNamesOwnExtensionDecidesInAnyLetterCase) {
    struct Case {
        const char* path;
        bool accepted;
        uint32_t address;
    } cases[] = {
        {"/fw/new.img", true, 0xF00000},
        {"/fw/NEW.IMG", true, 0xF00000},
        {"/fw/boot.Lin", true, 0x1000},
        {"relative.lin", true, 0x1000},
        {"/home/u/kernel.linux/fw.img", true, 0xF00000},  // the folder's name plays no part
        {"/home/u/fw.lin.img", true, 0xF00000},           // only the last extension counts
        {"/home/u/fw.img.lin", true, 0x1000},
        {"/home/u/a.img/fw.bin", false, 0},
        {"/home/u/fw.img.bin", false, 0},
        {"/home/u/fw.imgx", false, 0},
        {"/home/u/fwimg", false, 0},
        {"/home/u/fw.img/", false, 0},  // a folder, not a file
        {"", false, 0},
    };
    // The address starts at a value no case expects, so an accepted path passes only if the call
    // really wrote it. For a refused path just the return value is checked; the address is left
    // unspecified.
    for (const auto& c : cases) {
        uint32_t address = 0x12345678;
        EXPECT_EQ(firmware_load_address(c.path, address), c.accepted) << c.path;
        if (c.accepted) {
            EXPECT_EQ(address, c.address) << c.path;
        }
    }
}
