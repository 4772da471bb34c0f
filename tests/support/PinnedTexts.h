#pragma once

#include <QString>

// The user texts that the suites compare against, written out here once.
// They are literals of their own on purpose: a test that compared the
// program's constant with itself would pass whatever the text became.
namespace pinned {

// Column 3 of a project's header row: how its compiler's turn ended.
inline const QString kBuilt = QStringLiteral("実行終了");
inline const QString kNotStarted = QStringLiteral("実行失敗");
inline const QString kFailed = QStringLiteral("エラー終了");
inline const QString kTimedOut = QStringLiteral("時間切れ");

// The mark of a project that needs compiling.
inline const QString kMarked = QStringLiteral("要");

// The "Count" panel.
inline QString fileCount(int files)
{
    return QStringLiteral("%1件のファイル").arg(files);
}

// Follows the project path in the "Info" panel while its turn is on.
inline const QString kCompiling = QStringLiteral("をコンパイル中・・・");
// How a run ended.
inline const QString kRunComplete = QStringLiteral("コンパイル終了しました");
inline const QString kRunStopped = QStringLiteral("コンパイル中止しました");
inline QString runCompleteWithFailures(int failed)
{
    return QStringLiteral("コンパイル終了しました（%1件失敗）").arg(failed);
}

// Questions.
inline const QString kConfirmSelected = QStringLiteral("選択されているプロジェクトをコンパイルします");
inline const QString kConfirmNeeded = QStringLiteral("必要なプロジェクトをコンパイルします");
inline const QString kConfirmAll = QStringLiteral("全てのプロジェクトをコンパイルします");
inline const QString kStopQuestion = QStringLiteral("コンパイル中です。中止しますか？");
inline const QString kEndCompilerNow = QStringLiteral("コンパイラがまだ実行中です。今すぐ終了しますか？");
inline const QString kSaveQuestion = QStringLiteral("コンパイルリストを保存しますか？");

// Titles of the file dialogs.
inline const QString kOpenListTitle = QStringLiteral("コンパイルリスト読込み");
inline const QString kSaveListTitle = QStringLiteral("コンパイルリスト保存");
inline const QString kAddProjectsTitle = QStringLiteral("プロジェクトの追加");

// The compiler and Wine.
inline const QString kNoCompiler = QStringLiteral("VBパスが設定されていないか不正です");
inline const QString kNoWine = QStringLiteral("Wine が見つかりません");
inline QString noWindowsPath(const QString &path)
{
    return QStringLiteral("Windows のパスに直せません(") + path + u')';
}

// A compiler's turn ended from outside.
inline const QString kCompilerEnded = QStringLiteral("中止のためコンパイラを終了しました");
inline QString timedOut(int seconds)
{
    return QStringLiteral("%1秒以内に終わらなかったため、コンパイラを終了しました").arg(seconds);
}

// Lists that cannot be loaded: the beginnings of the messages, and the
// reasons a list file is not read.
inline const QString kNoSuchFile = QStringLiteral("ファイルが有りません(");
inline const QString kReasonMissing = QStringLiteral("ファイルが有りません");
inline const QString kReasonFolder = QStringLiteral("フォルダです");
inline const QString kReasonNotAFile = QStringLiteral("通常のファイルではありません");
inline const QString kCannotReadList = QStringLiteral("コンパイルリストを読み込めません(");
// Undecodable files beyond the first: "ほかに" + count.
inline const QString kOthers = QStringLiteral("ほかに");
inline QString others(int files)
{
    return kOthers + QStringLiteral("%1件").arg(files);
}

// compile.log.
inline const QString kLogNotWritten = QStringLiteral("compile.log に書き込めません");
inline const QString kLogInFallback = QStringLiteral("compile.log は ");

// The "Info" panel of a window that opened without a sure single-instance check.
inline const QString kInstanceCheckDoubted = QStringLiteral("二重起動を確かめられないため");

// Why a project is marked; %1 a name, %2 a time or a path.
inline const QString kNewerThanExecutable = QStringLiteral("%1 (%2) が実行ファイルより新しい");
inline const QString kExecutableNotFound = QStringLiteral("実行ファイル %1 が見つからない");

// The "Info" panel of a pass in the background, and of how it ended.
inline const QString kLoadProgress = QStringLiteral("読み込み中・・・ %1 / %2");
inline const QString kPassProgress = QStringLiteral("評価中・・・ %1 / %2");
inline const QString kPassStopped = QStringLiteral("評価を中止しました（%1件未評価）");
inline const QString kFolderUnreadable = QStringLiteral("フォルダを読めません: %1");
inline const QString kFolderUnreadableMore = QStringLiteral("フォルダを読めません: %1（ほか %2 件）");

// Build options a run cannot take, skipped dependents, the folder used.
inline QString badDefine(const QString &define)
{
    return QStringLiteral("条件付きコンパイル定数が正しくありません: %1（名前=整数、True または False）").arg(define);
}
inline QString noOutDir(const QString &folder)
{
    return QStringLiteral("出力フォルダがありません: %1").arg(folder);
}
inline QString skippedForReference(const QString &project, const QString &referenced)
{
    return QStringLiteral("%1: 参照する %2 がコンパイルされなかったため、コンパイルしませんでした")
        .arg(project, referenced);
}
inline QString builtInto(const QString &folder)
{
    return QStringLiteral("出力フォルダ: %1").arg(folder);
}

} // namespace pinned
