#include "link/comm_port.h"

#include <algorithm>
#include <cstring>

namespace orvelo {

namespace {
// Write time-outs of the line: 10 ms per byte plus 10 ms.
int write_timeout_ms(int size) {
    return 10 * size + 10;
}
// Long waits are cut into slices so that Close never waits long for the lock.
constexpr int kWaitSliceMs = 5;
}  // namespace

CCommPort::~CCommPort() {
    Close();
}

int CCommPort::Open(const std::string& path, int baud) {
    if (!OpenByName(path)) return 0;
    Configure(baud, 8, 1, 0);
    return 1;
}

int CCommPort::OpenByName(const std::string& name) {
    std::lock_guard lock(m_io);
    if (!m_hPort.Open(name)) return 0;
    m_hPort.Purge();
    return 1;
}

void CCommPort::Configure(int baud, int byteSize, int stopBits, int parity) {
    std::lock_guard lock(m_io);
    if (m_hPort.Configure(baud, byteSize, stopBits, parity)) m_hPort.Purge();
}

int CCommPort::Close() {
    std::lock_guard lock(m_io);
    if (!m_hPort.IsOpen()) return -1;
    // Refused on a line without modem signals (a pseudo-terminal, or one under Wine): the
    // port closes all the same.
    m_hPort.ClearDtr();
    // Bytes handed to Write must leave: drain them, and purge only what came in. After the
    // drain an output purge has nothing left to do on a real line, while on a pseudo-terminal
    // it would discard the frame the other side has not read yet.
    m_hPort.Drain();
    m_hPort.PurgeInput();
    m_hPort.Close();
    return 0;
}

int CCommPort::Read(uint8_t* buffer, int size) {
    if (size <= 0) return 0;
    std::memset(buffer, 0, static_cast<size_t>(size));
    std::lock_guard lock(m_io);
    return static_cast<int>(m_hPort.Read(buffer, static_cast<size_t>(size)));
}

int CCommPort::Write(const uint8_t* data, int size) {
    if (size <= 0) return 0;
    std::lock_guard lock(m_io);
    return m_hPort.Write(data, static_cast<size_t>(size), write_timeout_ms(size)) ? 0 : -1;
}

int CCommPort::IsOpen() const {
    std::lock_guard lock(m_io);
    return m_hPort.IsOpen() ? 1 : 0;
}

int CCommPort::Purge() {
    std::lock_guard lock(m_io);
    return m_hPort.Purge() ? 1 : 0;
}

bool CCommPort::WaitReadable(int timeoutMs) {
    std::lock_guard lock(m_io);
    return m_hPort.WaitReadable(std::min(timeoutMs, kWaitSliceMs));
}

std::string CCommPort::LastErrorText() const {
    std::lock_guard lock(m_io);
    return m_hPort.ErrorText();
}

}  // namespace orvelo
