// Decoding one project file as each evaluation does: the byte-order mark and
// UTF-8 check first, the legacy code page after. Prints the time per file for
// a real-sized project in ASCII, in UTF-8 and in CP932, and what the check
// costs against a plain UTF-8 decode.
#include "text/CodePage.h"
#include "text/TextCodec.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>

using namespace vbfleet;

namespace {

QString projectText(bool japanese)
{
    QStringList lines = {QStringLiteral("Type=Exe"),
                         QStringLiteral("Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#..\\.."
                                        "\\WINDOWS\\system32\\stdole2.tlb#OLE Automation")};
    for (int i = 0; i < 40; ++i) {
        const QString name = japanese ? QStringLiteral("画面%1").arg(i) : QStringLiteral("frmScreen%1").arg(i);
        lines << QStringLiteral("Form=%1.frm").arg(name) << QStringLiteral("Module=mod%1; ..\\共通\\mod%1.bas").arg(i);
    }
    lines
        << QStringLiteral("ExeName32=\"%1.exe\"").arg(japanese ? QStringLiteral("受注管理") : QStringLiteral("Orders"))
        << QStringLiteral("Path32=\"..\\bin\"") << QStringLiteral("Startup=\"frmMain\"")
        << QStringLiteral("MajorVer=1");
    if (!japanese)
        lines.replaceInStrings(QStringLiteral("共通"), QStringLiteral("Common"));
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

double usPerCall(int rounds, const auto &fn)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype sink = 0;
    for (int i = 0; i < rounds; ++i)
        sink += fn();
    const double us = double(timer.nsecsElapsed()) / 1000.0 / rounds;
    return sink >= 0 ? us : -us;
}

} // namespace

int main()
{
    TextCodec::configure(QString());
    constexpr int kRounds = 20000;
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"ASCII", projectText(false).toUtf8()},
        {"UTF-8", projectText(true).toUtf8()},
        {"CP932", codepage::encode(932, projectText(true))},
    };
    std::printf("decoding a project file of about %lld bytes, %d rounds each\n",
                static_cast<long long>(files[0].bytes.size()), kRounds);
    for (const auto &file : files) {
        const double detected = usPerCall(kRounds, [&] { return TextCodec::decodeFile(file.bytes).text.size(); });
        const double plain = usPerCall(kRounds, [&] { return QString::fromUtf8(file.bytes).size(); });
        std::printf("%-6s %6lld bytes  per file %7.2f us (plain UTF-8 decode %6.2f us)  %s\n", file.name,
                    static_cast<long long>(file.bytes.size()), detected, plain,
                    TextCodec::decodeFile(file.bytes).encoding.name().toLatin1().constData());
    }
    return 0;
}
