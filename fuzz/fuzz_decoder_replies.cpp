// The program's side of the decoder's protocol: whatever a helper answers
// (a helper taken over by a picture may answer anything) is turned into a
// picture, a size, a thumbnail or a failure told, never more. The input's
// first byte chooses what is asked, the rest is the answer.

#include "ConfinedDecoder.h"
#include "FuzzTarget.h"

#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace DecoderProtocol;
    if (size < 1)
        return 0;
    static const QByteArray picture = FuzzTarget::picture("jpeg");
    ConfinedDecoder::setTimeBudgetForTests(2000);
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    ConfinedDecoder::useSocketForTests(pair[0]);
    // The helper's end: answers, then reads whatever is asked until the
    // program lets go.
    std::thread helper = FuzzTarget::playEnd(pair[1], data + 1, size - 1);
    try {
        switch (data[0] % 6) {
        case 0:
            ConfinedDecoder::decode(picture);
            break;
        case 1:
            ConfinedDecoder::decodePart(picture, QRect(0, 0, 8, 8), 4);
            break;
        case 2:
            ConfinedDecoder::uprightSize(picture);
            break;
        case 3:
            ConfinedDecoder::thumbnail(picture);
            break;
        case 4:
            ConfinedDecoder::decodeToFit({picture, picture}, QSize(16, 16));
            break;
        default:
            ConfinedDecoder::checkHeader(picture);
            break;
        }
    } catch (const std::exception &) {
        // Told as a picture that cannot be shown.
    }
    helper.join();
    ::close(pair[1]);
    return 0;
}

// The operation is the first byte: Decode is 3, and so on, taken modulo 6
// above; the seeds name theirs by the protocol's numbers.
QList<QByteArray> fuzzSeeds()
{
    using namespace DecoderProtocol;
    QList<QByteArray> seeds;
    for (QByteArray seed : FuzzTarget::replySeeds()) {
        const int operation = seed.at(0);
        const int chosen = operation == Decode ? 0 : operation == DecodePart ? 1 : operation == Size ? 2
                           : operation == MakeThumbnail ? 3 : operation == DecodeToFit ? 4 : 5;
        seed[0] = char(chosen);
        seeds.append(seed);
    }
    return seeds;
}
