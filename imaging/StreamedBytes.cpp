/*
 * One writer fills the buffer from the front while readers wait on a condition variable. arrived()
 * and fail() publish progress under the mutex and wake every waiter, and waitBeyond blocks until
 * more bytes, all bytes or a failure. begin() must come before any reader, and release() ends the
 * reading.
 */
#include "StreamedBytes.h"

#include <chrono>

// Complete at once: arrived equals size, so readers never wait.
StreamedBytes::StreamedBytes(const QByteArray &bytes)
    : m_buffer(bytes), m_data(const_cast<char *>(m_buffer.constData())), m_size(bytes.size()),
      m_arrived(bytes.size())
{
}

char *StreamedBytes::begin(qsizetype size) { return begin(size, QByteArray()); }

char *StreamedBytes::begin(qsizetype size, QByteArray buffer)
{
    m_buffer = std::move(buffer);
    m_buffer.resize(size);
    // Taken once, while nobody shares the buffer: writing through it never
    // detaches a copy.
    m_data = m_buffer.data();
    m_size = size;
    m_arrived = 0;
    return m_data;
}

QByteArray StreamedBytes::release()
{
    const std::lock_guard<std::mutex> lock(m_lock);
    m_data = nullptr;
    m_size = 0;
    m_arrived = 0;
    // Moving out leaves the object empty, with size and arrived count at zero.
    return std::move(m_buffer);
}

void StreamedBytes::arrived(qsizetype count)
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_arrived = count;
    }
    m_grown.notify_all();
}

void StreamedBytes::fail()
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_failed = true;
    }
    m_grown.notify_all();
}

bool StreamedBytes::isComplete() const
{
    const std::lock_guard<std::mutex> lock(m_lock);
    return !m_failed && m_arrived == m_size;
}

// Checked under the lock; the returned array shares the buffer.
QByteArray StreamedBytes::bytes() const { return isComplete() ? m_buffer : QByteArray(); }

qsizetype StreamedBytes::waitBeyond(qsizetype have, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Also wakes when every byte is in, so asking beyond the end does not sit out the whole
    // timeout.
    m_grown.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                     [&] { return m_failed || m_arrived > have || m_arrived == m_size; });
    // A failure wins over any count that has arrived.
    return m_failed ? -1 : m_arrived;
}
