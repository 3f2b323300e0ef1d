// A fuzz target's own driver, where libFuzzer is not linked (the tests):
// the target is run over its seeds and a few hundred variations of them
// (bytes changed, cut short, repeated), or over the files named. Under
// libFuzzer, the seeds start the corpus instead.

#include "FuzzTarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

#ifndef QUILBO_LIBFUZZER
namespace {

void run(const QByteArray &input)
{
    QElapsedTimer t;
    t.start();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    if (t.elapsed() > 50)
        std::fprintf(stderr, "SLOW %lld ms: %s\n", t.elapsed(), input.left(64).toHex().constData());
}

QByteArray varied(QByteArray input, std::mt19937 &random)
{
    if (input.isEmpty())
        return input;
    switch (random() % 4) {
    case 0: // a few bytes changed
        for (unsigned i = 0, n = 1 + random() % 8; i < n; ++i)
            input[qsizetype(random() % quint32(input.size()))] = char(random());
        break;
    case 1: // cut short
        input.truncate(qsizetype(random() % quint32(input.size())));
        break;
    case 2: { // a piece repeated
        const qsizetype from = qsizetype(random() % quint32(input.size()));
        input.insert(from, input.mid(from, qsizetype(1 + random() % 64)));
        break;
    }
    default: // a length field made large
        if (input.size() >= 48)
            input[qsizetype(40 + random() % 8)] = char(0xff);
        break;
    }
    return input;
}

} // namespace
#endif

#ifdef QUILBO_LIBFUZZER
// The seeds, written into the corpus folder when it is empty.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    const QString corpus = qEnvironmentVariable("QUILBO_FUZZ_CORPUS");
    if (!corpus.isEmpty() && QDir(corpus).isEmpty()) {
        int n = 0;
        for (const QByteArray &seed : fuzzSeeds()) {
            QFile file(QStringLiteral("%1/seed-%2").arg(corpus).arg(++n));
            if (file.open(QIODevice::WriteOnly))
                file.write(seed);
        }
    }
    return 0;
}
#else
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    int runs = 0;
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            QFile file(QString::fromLocal8Bit(argv[i]));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", argv[i]);
                return 2;
            }
            run(file.readAll());
            ++runs;
        }
    } else {
        const QList<QByteArray> seeds = fuzzSeeds();
        std::mt19937 random(2026);
        for (const QByteArray &seed : seeds) {
            run(seed);
            ++runs;
        }
        for (int i = 0; i < 300; ++i) {
            run(varied(seeds.at(qsizetype(random() % quint32(seeds.size()))), random));
            ++runs;
        }
    }
    std::printf("%d inputs, none crashed or hung\n", runs);
    return 0;
}
#endif
