// The helper's side of the decoder's protocol: whatever arrives on its
// socket (requests of every kind, lengths that lie, pictures of every
// format, cut short or not) is answered or ends the helper, never more.

#include "ConfinedDecoder.h"
#include "FuzzTarget.h"

#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool helper = (ConfinedDecoder::becomeHelper(), true);
    Q_UNUSED(helper);
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    // The program's end: sends the input, then reads every answer.
    std::thread program = FuzzTarget::playEnd(pair[0], data, size);
    ConfinedDecoder::serve(pair[1], [](bool) {});
    ::shutdown(pair[1], SHUT_RDWR);
    program.join();
    ::close(pair[0]);
    ::close(pair[1]);
    return 0;
}

QList<QByteArray> fuzzSeeds() { return FuzzTarget::requestSeeds(); }
