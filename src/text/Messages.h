#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace vbfleet::msg {

// The texts that the window and the command line both show, each in one
// place. Texts that only one control shows (captions, menu items) stay with it.
//
// The Japanese texts are the sources of the translations: each is looked up
// when it is used, after the program installed the translator of the
// setting "Language", never at start-up.

// Who reads a text: a person (in the chosen language) or a file or a
// script (the Japanese source, the same in every language).
enum class For { User, Machine };

inline QString text(const char *source, For reader = For::User)
{
    return reader == For::User ? QCoreApplication::translate("vbfleet", source) : QString::fromUtf8(source);
}

// A text without arguments: constant, and translated where it becomes a QString.
class Text {
public:
    constexpr explicit Text(const char *source)
        : m_source(source)
    {
    }
    // NOLINTNEXTLINE(google-explicit-constructor): the constants stand where QStrings stand.
    operator QString() const { return text(m_source); }
    QString operator()(For reader) const { return text(m_source, reader); }

private:
    const char *m_source;
};

// Column 3 of a project's header row: how its compiler's turn ended.
inline constexpr Text kBuilt {QT_TRANSLATE_NOOP("vbfleet", "実行終了")};
inline constexpr Text kNotStarted {QT_TRANSLATE_NOOP("vbfleet", "実行失敗")};
inline constexpr Text kFailed {QT_TRANSLATE_NOOP("vbfleet", "エラー終了")};
inline constexpr Text kTimedOut {QT_TRANSLATE_NOOP("vbfleet", "時間切れ")};

// Follows the project path while its turn is on.
inline constexpr Text kCompiling {QT_TRANSLATE_NOOP("vbfleet", "をコンパイル中・・・")};
inline constexpr Text kRunComplete {QT_TRANSLATE_NOOP("vbfleet", "コンパイル終了しました")};
inline constexpr Text kRunStopped {QT_TRANSLATE_NOOP("vbfleet", "コンパイル中止しました")};
// A run in which not every project was built.
inline QString runCompleteWithFailures(int failed)
{
    return QCoreApplication::translate("vbfleet", "コンパイル終了しました（%1件失敗）").arg(failed);
}
// How a run ended, as its final message says.
inline QString runEnded(bool stopped, int failed)
{
    if (stopped)
        return kRunStopped;
    return failed == 0 ? kRunComplete : runCompleteWithFailures(failed);
}

inline constexpr Text kConfirmSelected {QT_TRANSLATE_NOOP("vbfleet", "選択されているプロジェクトをコンパイルします")};
inline constexpr Text kConfirmNeeded {QT_TRANSLATE_NOOP("vbfleet", "必要なプロジェクトをコンパイルします")};
inline constexpr Text kConfirmAll {QT_TRANSLATE_NOOP("vbfleet", "全てのプロジェクトをコンパイルします")};
inline constexpr Text kStopQuestion {QT_TRANSLATE_NOOP("vbfleet", "コンパイル中です。中止しますか？")};

inline constexpr Text kNoCompiler {QT_TRANSLATE_NOOP("vbfleet", "VBパスが設定されていないか不正です")};

// Why a Windows compiler cannot be started through Wine.
inline constexpr Text kNoWine {QT_TRANSLATE_NOOP("vbfleet", "Wine が見つかりません")};
inline QString noWinePrefix(const QString &path)
{
    return QCoreApplication::translate("vbfleet", "Wine のプレフィックスが見つかりません(") + path + u')';
}
inline QString noWindowsPath(const QString &path)
{
    return QCoreApplication::translate("vbfleet", "Windows のパスに直せません(") + path + u')';
}

// A project folder that is there but could not be read; more: how many
// other folders could not be read in the same pass.
inline QString folderUnreadable(const QString &folder, qsizetype more = 0)
{
    const QString line = QCoreApplication::translate("vbfleet", "フォルダを読めません: %1").arg(folder);
    return more > 0 ? line + QCoreApplication::translate("vbfleet", "（ほか %1 件）").arg(more) : line;
}

// The "Info" panel while the window evaluates its entries in the
// background: how many are known of how many.
inline QString loadProgress(qsizetype done, qsizetype total)
{
    return QCoreApplication::translate("vbfleet", "読み込み中・・・ %1 / %2").arg(done).arg(total);
}
inline QString passProgress(qsizetype done, qsizetype total)
{
    return QCoreApplication::translate("vbfleet", "評価中・・・ %1 / %2").arg(done).arg(total);
}
// A pass that was stopped; notReached entries were left without a mark.
inline QString passStopped(qsizetype notReached)
{
    return QCoreApplication::translate("vbfleet", "評価を中止しました（%1件未評価）").arg(notReached);
}

inline QString noSuchFile(const QString &path)
{
    return QCoreApplication::translate("vbfleet", "ファイルが有りません(") + path + u')';
}

inline QString unknownCodePage(const QString &stored, const QString &used)
{
    return QCoreApplication::translate("vbfleet", "文字コード「%1」は使えません。既定の文字コード（%2）を使います")
        .arg(stored, used);
}

// A compile list that exists but cannot be read; reason says why.
inline QString cannotReadList(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("vbfleet", "コンパイルリストを読み込めません(") + path + QStringLiteral(")\n")
        + reason;
}

inline QString listFull(int maxEntries)
{
    return QCoreApplication::translate(
               "vbfleet", "一覧に入るプロジェクトは%1件までです。それより後のプロジェクトは追加されませんでした")
        .arg(maxEntries);
}

// A list file that has no write bits (or the read-only attribute): refused
// whoever saves, root too.
inline QString readOnlyList(const QString &path)
{
    return QCoreApplication::translate("vbfleet", "%1 は読み取り専用です").arg(path);
}

// Asked before a save writes over a list that someone changed since it was read.
inline constexpr Text kListChangedOverwrite {
    QT_TRANSLATE_NOOP("vbfleet", "コンパイルリストは読み込んだ後に変更されています。上書きしますか？")};
// Asked when the window comes to the front and an unmodified list's file changed.
inline constexpr Text kListChangedReadAgain {
    QT_TRANSLATE_NOOP("vbfleet", "コンパイルリストは読み込んだ後に変更されています。読み込み直しますか？")};

// A list that was cut at the limit when read: its file must not be written over.
inline QString listHoldsPart(const QString &path, int maxEntries)
{
    return QCoreApplication::translate("vbfleet",
                                       "コンパイルリスト %1 には%2件を超えるプロジェクトがあり、一覧はその一部だけを"
                                       "保持しています。上書きすると残りが失われるため、別の名前で保存してください")
        .arg(path)
        .arg(maxEntries);
}

// Projects whose path a compile list cannot hold: its keys end at the first "=".
inline QString keysHoldEquals(const QStringList &paths)
{
    return QCoreApplication::translate(
               "vbfleet", "パスに「=」を含むプロジェクトはコンパイルリストに入れられないため、追加しませんでした:\n")
        + paths.join(u'\n');
}

// The message rows of a project are compile.log's lines, which read the same
// in every language: the notes below are not translated.

// The message row of a turn that ended without building, whose executable
// had been written during it.
inline QString partialExecutable(const QString &path)
{
    return QStringLiteral("作りかけの実行ファイルを %1 に名前を変えました").arg(path);
}

// The message row of a project whose compiler was ended by a stop.
inline const QString kCompilerEnded = QStringLiteral("中止のためコンパイラを終了しました");

// The message row of a project whose compiler ran past the time limit.
inline QString timedOut(int seconds)
{
    return QStringLiteral("%1秒以内に終わらなかったため、コンパイラを終了しました").arg(seconds);
}

// Why a project is marked: the tooltip of its mark and the --why field.
// --why is read by scripts: For::Machine.
inline QString newerThanExecutable(const QString &name, const QString &time, For reader = For::User)
{
    return text(QT_TRANSLATE_NOOP("vbfleet", "%1 (%2) が実行ファイルより新しい"), reader).arg(name, time);
}
inline QString executableNotFound(const QString &path, For reader = For::User)
{
    return text(QT_TRANSLATE_NOOP("vbfleet", "実行ファイル %1 が見つからない"), reader).arg(path);
}
inline constexpr Text kNoExecutableName {QT_TRANSLATE_NOOP("vbfleet", "実行ファイル名 (ExeName32) が指定されていない")};

// Rows that stand for compiler output that was not copied.
inline QString lineCut(const QString &cap)
{
    return QStringLiteral("…(%1 を超える行のため以降を省略)").arg(cap);
}
inline QString outputSkipped(const QString &cap, qint64 bytes)
{
    return QStringLiteral("(出力が %1 を超えたため、残りの %2 バイトを読み飛ばしました)").arg(cap).arg(bytes);
}
inline QString outputNotAFile(const QString &kind)
{
    return QStringLiteral("(出力ファイルは通常のファイルではないため読みません: %1)").arg(kind);
}
inline QString outputUnreadable(const QString &why)
{
    return QStringLiteral("(出力ファイルを読めません: %1)").arg(why);
}

// The second close during a run that was asked to stop but still waits for
// its compiler.
inline constexpr Text kEndCompilerNow {
    QT_TRANSLATE_NOOP("vbfleet", "コンパイラがまだ実行中です。今すぐ終了しますか？")};

// compile.log could not take a project's lines: said once per run.
inline QString logNotWritten(const QString &path, const QString &why)
{
    return QCoreApplication::translate("vbfleet", "compile.log に書き込めません(") + path
        + QCoreApplication::translate("vbfleet", ")：") + why;
}

// Shown once in the "Info" panel when compile.log cannot go beside the program.
inline QString logInFallback(const QString &path)
{
    return QCoreApplication::translate("vbfleet", "compile.log は %1 に書き込みます").arg(path);
}

// Shown in the "Info" panel of a window that opened although another one may run.
inline QString instanceCheckDoubted(const QString &why)
{
    return QCoreApplication::translate("vbfleet", "二重起動を確かめられないため、ウィンドウを開きました（%1）")
        .arg(why);
}
inline constexpr Text kEarlierInstanceUnanswered {
    QT_TRANSLATE_NOOP("vbfleet", "先に起動したウィンドウが応答しないため、ウィンドウを開きました")};

// Options of a run that the compiler cannot take.
inline QString badDefine(const QString &define)
{
    return QCoreApplication::translate("vbfleet",
                                       "条件付きコンパイル定数が正しくありません: %1（名前=整数、True または False）")
        .arg(define);
}
inline QString noOutDir(const QString &folder)
{
    return QCoreApplication::translate("vbfleet", "出力フォルダがありません: %1").arg(folder);
}
inline QString outDirNotWritable(const QString &folder)
{
    return QCoreApplication::translate("vbfleet", "出力フォルダに書き込めません: %1").arg(folder);
}

// A project left out of a run because a project it references did not build.
inline QString skippedForReference(const QString &project, const QString &referenced)
{
    return QCoreApplication::translate("vbfleet",
                                       "%1: 参照する %2 がコンパイルされなかったため、コンパイルしませんでした")
        .arg(project, referenced);
}

// After a project's messages when the run sends executables to one folder.
inline QString builtInto(const QString &folder)
{
    return QStringLiteral("出力フォルダ: %1").arg(folder);
}

} // namespace vbfleet::msg
