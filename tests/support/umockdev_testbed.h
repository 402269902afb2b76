// A umockdev testbed for one test: devices with their sysfs attributes and udev properties,
// device nodes under the sandbox's /dev, and add/remove uevents.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <umockdev.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace orvelo::test {

class Testbed {
public:
    Testbed() : m_bed(umockdev_testbed_new()) {}
    ~Testbed() { g_object_unref(m_bed); }
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    // Adds a device; attributes and properties as name, value, name, value ... Returns its
    // sysfs path.
    std::string Add(const char* subsystem, const char* name, const std::string& parent,
                    std::initializer_list<const char*> attributes,
                    std::initializer_list<const char*> properties) {
        // The C interface takes non-const strings but does not change them.
        std::vector<gchar*> attrs, props;
        for (const char* a : attributes) attrs.push_back(const_cast<gchar*>(a));
        for (const char* p : properties) props.push_back(const_cast<gchar*>(p));
        attrs.push_back(nullptr);
        props.push_back(nullptr);
        gchar* path = umockdev_testbed_add_devicev(m_bed, subsystem, name,
                                                   parent.empty() ? nullptr : parent.c_str(),
                                                   attrs.data(), props.data());
        std::string result = path != nullptr ? path : "";
        g_free(path);
        return result;
    }

    void SetBinary(const std::string& device, const char* name, std::vector<uint8_t> v) {
        umockdev_testbed_set_attribute_binary(m_bed, device.c_str(), name, v.data(),
                                              static_cast<gint>(v.size()));
    }

    void Remove(const std::string& device) {
        umockdev_testbed_remove_device(m_bed, device.c_str());
    }
    void Uevent(const std::string& device, const char* action) {
        umockdev_testbed_uevent(m_bed, device.c_str(), action);
    }

    // Where the sandbox keeps a device node, e.g. "/dev/hidraw0".
    std::string NodePath(const std::string& devnode) const {
        gchar* root = umockdev_testbed_get_root_dir(m_bed);
        std::string path = std::string(root) + devnode;
        g_free(root);
        return path;
    }

    // Gives a device a node backed by a plain file, as a recorded device's node would be
    // (adding a device with a DEVNAME records only its numbers).
    bool MakeNodeFile(const std::string& devnode) {
        const std::string path = NodePath(devnode);
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }

    // Replaces a device node by a FIFO, so that reads wait until the test writes.
    bool MakeNodeFifo(const std::string& devnode) {
        const std::string path = NodePath(devnode);
        ::unlink(path.c_str());
        return ::mkfifo(path.c_str(), 0600) == 0;
    }

private:
    UMockdevTestbed* m_bed;
};

}  // namespace orvelo::test
