<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>vbfleet</name>
    <message>
        <source>件のファイル</source>
        <translation> files</translation>
    </message>
    <message>
        <source>VisualBasicｸﾞﾙｰﾌﾟ(*.vbg) | *.vbg</source>
        <translation>Visual Basic group (*.vbg) | *.vbg</translation>
    </message>
    <message>
        <source>Visual Basicの指定</source>
        <translation>Locate Visual Basic</translation>
    </message>
    <message>
        <source>コンパイルリスト(*.bset) | *.bset | </source>
        <translation>Compile list (*.bset) | *.bset | </translation>
    </message>
    <message>
        <source>コンパイルリスト読込み</source>
        <translation>Open Compile List</translation>
    </message>
    <message>
        <source>ｺﾝﾊﾟｲﾙﾘｽﾄ(*.bset) | *.bset</source>
        <translation>Compile list (*.bset) | *.bset</translation>
    </message>
    <message>
        <source>コンパイルリスト保存</source>
        <translation>Save Compile List</translation>
    </message>
    <message>
        <source>VisualBasicﾌﾟﾛｼﾞｪｸﾄ(*.vbp) | *.vbp | </source>
        <translation>Visual Basic project (*.vbp) | *.vbp | </translation>
    </message>
    <message>
        <source>プロジェクトの追加</source>
        <translation>Add Projects</translation>
    </message>
    <message>
        <source>コンパイルリストを保存しますか？</source>
        <translation>Save the compile list?</translation>
    </message>
    <message>
        <source>ログ</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>プロジェクト一覧</source>
        <translation>Project list</translation>
    </message>
    <message>
        <source>&lt;b&gt;%1&lt;/b&gt;&lt;br&gt;バージョン %2</source>
        <translation>&lt;b&gt;%1&lt;/b&gt;&lt;br&gt;Version %2</translation>
    </message>
    <message>
        <source>&lt;br&gt;&lt;br&gt;コンパイルログ: %1</source>
        <translation>&lt;br&gt;&lt;br&gt;Compile log: %1</translation>
    </message>
    <message>
        <source>すべてのファイル (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>フォルダ %1 が見つかりません。</source>
        <translation>Folder %1 was not found.</translation>
    </message>
    <message>
        <source>%1 は読み取り専用です。
別の名前を指定してください。</source>
        <translation>%1 is read-only.
Choose another name.</translation>
    </message>
    <message>
        <source>%1 は存在しません。
ファイルを作成しますか?</source>
        <translation>%1 does not exist.
Create the file?</translation>
    </message>
    <message>
        <source>コンパイルオプション</source>
        <translation>Compile Options</translation>
    </message>
    <message>
        <source>名前=値:名前2=値2</source>
        <translation>NAME=value:NAME2=value2</translation>
    </message>
    <message>
        <source>空欄: 各プロジェクトの出力先</source>
        <translation>Empty: each project&apos;s own folder</translation>
    </message>
    <message>
        <source>参照...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>出力フォルダ</source>
        <translation>Output Folder</translation>
    </message>
    <message>
        <source>条件付きコンパイル定数(&amp;D):</source>
        <translation>Con&amp;ditional constants:</translation>
    </message>
    <message>
        <source>出力フォルダ(&amp;O):</source>
        <translation>&amp;Output folder:</translation>
    </message>
    <message>
        <source>：</source>
        <translation>: </translation>
    </message>
    <message>
        <source>フォルダ %1 を調べられません: %2</source>
        <translation>Cannot examine folder %1: %2</translation>
    </message>
    <message>
        <source>%1 はフォルダではありません</source>
        <translation>%1 is not a folder</translation>
    </message>
    <message>
        <source>フォルダ %1 の所有者が別のユーザーです</source>
        <translation>Folder %1 belongs to another user</translation>
    </message>
    <message>
        <source>フォルダ %1 は他のユーザーも使えます</source>
        <translation>Folder %1 is open to other users</translation>
    </message>
    <message>
        <source>%1 はソケットではありません</source>
        <translation>%1 is not a socket</translation>
    </message>
    <message>
        <source>ソケット %1 の所有者が別のユーザーです</source>
        <translation>Socket %1 belongs to another user</translation>
    </message>
    <message>
        <source>ロックファイル %1 を開けません: %2</source>
        <translation>Cannot open lock file %1: %2</translation>
    </message>
    <message>
        <source>ロックファイル %1 は使えません</source>
        <translation>Lock file %1 cannot be used</translation>
    </message>
    <message>
        <source>ロックファイル %1 をロックできません: %2</source>
        <translation>Cannot lock lock file %1: %2</translation>
    </message>
    <message>
        <source>ソケット %1 で待ち受けできません: %2</source>
        <translation>Cannot listen on socket %1: %2</translation>
    </message>
    <message>
        <source>二重起動を確認できません (%1)</source>
        <translation>Cannot check for a running instance (%1)</translation>
    </message>
    <message>
        <source>分割バー</source>
        <translation>Splitter</translation>
    </message>
    <message>
        <source>VBのパス</source>
        <translation>VB Path</translation>
    </message>
    <message>
        <source>ステータスバー</source>
        <translation>Status bar</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>中断します: 実行中のコンパイラを終了します</source>
        <translation>Stopping: ending the running compilers</translation>
    </message>
    <message>
        <source>一覧に入るプロジェクトは%1件までです。このリストにはそれより多くあります</source>
        <translation>A list holds at most %1 projects. This list has more</translation>
    </message>
    <message>
        <source>参照が循環しています:
</source>
        <translation>References form a cycle:
</translation>
    </message>
    <message>
        <source>ファイルが有りません</source>
        <translation>No such file</translation>
    </message>
    <message>
        <source>フォルダです</source>
        <translation>It is a folder</translation>
    </message>
    <message>
        <source>通常のファイルではありません</source>
        <translation>Not a regular file</translation>
    </message>
    <message>
        <source>ファイルが大きすぎます（%1 バイト）</source>
        <translation>File too large (%1 bytes)</translation>
    </message>
    <message>
        <source>ファイルが大きすぎます</source>
        <translation>File too large</translation>
    </message>
    <message>
        <source>「%1」には読み込めなかった文字が含まれています。設定「CodePage」で正しい文字コードを指定してコンパイルリストを読み込み直してください</source>
        <translation>&quot;%1&quot; contains characters that could not be read. Set the right code page in the setting &quot;CodePage&quot; and open the compile list again</translation>
    </message>
    <message>
        <source>文字コード %1 で表せない文字が含まれています: %2</source>
        <translation>Contains characters that code page %1 cannot hold: %2</translation>
    </message>
    <message>
        <source>文字コード %1 で表せない文字が含まれています</source>
        <translation>Contains characters that code page %1 cannot hold</translation>
    </message>
    <message>
        <source>書き込みできません: %1</source>
        <translation>Cannot write: %1</translation>
    </message>
    <message>
        <source>ディスクに書き込めません: %1</source>
        <translation>Cannot write to disk: %1</translation>
    </message>
    <message>
        <source>%1 には文字コード %2 で読めない文字があります</source>
        <translation>%1 has characters that code page %2 cannot read</translation>
    </message>
    <message>
        <source>（ほかに%1件のファイルにも）</source>
        <translation> (and %1 more files)</translation>
    </message>
    <message>
        <source>。
</source>
        <translation>.
</translation>
    </message>
    <message>
        <source>読めなかった文字を含む名前は、そのままでは保存できません。
</source>
        <translation>Names with unreadable characters cannot be saved as they are.
</translation>
    </message>
    <message>
        <source>ファイルの文字コードは設定「CodePage」で指定できます</source>
        <translation>The setting &quot;CodePage&quot; sets the code page of the files</translation>
    </message>
    <message>
        <source>ファイルの所有者とグループを保てません(%1:%2)：%3</source>
        <translation>Cannot keep the file&apos;s owner and group (%1:%2): %3</translation>
    </message>
    <message>
        <source>コンパイルリストを保存できませんでした(</source>
        <translation>Could not save the compile list (</translation>
    </message>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>状況</source>
        <translation>Due</translation>
    </message>
    <message>
        <source>バス</source>
        <translation>Path</translation>
    </message>
    <message>
        <source>更新日時</source>
        <translation>Modified</translation>
    </message>
    <message>
        <source>バイナリ</source>
        <translation>Executable</translation>
    </message>
    <message>
        <source>実行終了</source>
        <translation>Built</translation>
    </message>
    <message>
        <source>実行失敗</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>エラー終了</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>時間切れ</source>
        <translation>Timed out</translation>
    </message>
    <message>
        <source>をコンパイル中・・・</source>
        <translation> compiling...</translation>
    </message>
    <message>
        <source>コンパイル終了しました</source>
        <translation>Compile finished</translation>
    </message>
    <message>
        <source>コンパイル中止しました</source>
        <translation>Compile stopped</translation>
    </message>
    <message>
        <source>コンパイル終了しました（%1件失敗）</source>
        <translation>Compile finished (%1 failed)</translation>
    </message>
    <message>
        <source>選択されているプロジェクトをコンパイルします</source>
        <translation>Compile the selected projects.</translation>
    </message>
    <message>
        <source>必要なプロジェクトをコンパイルします</source>
        <translation>Compile the projects that need it.</translation>
    </message>
    <message>
        <source>全てのプロジェクトをコンパイルします</source>
        <translation>Compile all projects.</translation>
    </message>
    <message>
        <source>コンパイル中です。中止しますか？</source>
        <translation>A compile is running. Stop it?</translation>
    </message>
    <message>
        <source>VBパスが設定されていないか不正です</source>
        <translation>The VB path is not set or not valid</translation>
    </message>
    <message>
        <source>Wine が見つかりません</source>
        <translation>Wine was not found</translation>
    </message>
    <message>
        <source>Wine のプレフィックスが見つかりません(</source>
        <translation>Wine prefix not found (</translation>
    </message>
    <message>
        <source>Windows のパスに直せません(</source>
        <translation>Cannot turn into a Windows path (</translation>
    </message>
    <message>
        <source>フォルダを読めません: %1</source>
        <translation>Cannot read folder: %1</translation>
    </message>
    <message>
        <source>（ほか %1 件）</source>
        <translation> (and %1 more)</translation>
    </message>
    <message>
        <source>読み込み中・・・ %1 / %2</source>
        <translation>Loading... %1 / %2</translation>
    </message>
    <message>
        <source>評価中・・・ %1 / %2</source>
        <translation>Checking... %1 / %2</translation>
    </message>
    <message>
        <source>評価を中止しました（%1件未評価）</source>
        <translation>Check stopped (%1 not checked)</translation>
    </message>
    <message>
        <source>ファイルが有りません(</source>
        <translation>No such file (</translation>
    </message>
    <message>
        <source>文字コード「%1」は使えません。既定の文字コード（%2）を使います</source>
        <translation>Code page &quot;%1&quot; is not available. Using the default (%2)</translation>
    </message>
    <message>
        <source>コンパイルリストを読み込めません(</source>
        <translation>Cannot read the compile list (</translation>
    </message>
    <message>
        <source>一覧に入るプロジェクトは%1件までです。それより後のプロジェクトは追加されませんでした</source>
        <translation>A list holds at most %1 projects. The projects after them were not added</translation>
    </message>
    <message>
        <source>%1 は読み取り専用です</source>
        <translation>%1 is read-only</translation>
    </message>
    <message>
        <source>コンパイルリストは読み込んだ後に変更されています。上書きしますか？</source>
        <translation>The compile list was changed after it was read. Overwrite it?</translation>
    </message>
    <message>
        <source>コンパイルリストは読み込んだ後に変更されています。読み込み直しますか？</source>
        <translation>The compile list was changed after it was read. Read it again?</translation>
    </message>
    <message>
        <source>コンパイルリスト %1 には%2件を超えるプロジェクトがあり、一覧はその一部だけを保持しています。上書きすると残りが失われるため、別の名前で保存してください</source>
        <translation>Compile list %1 has more than %2 projects and only part of them is loaded. Overwriting it would lose the rest: save under another name</translation>
    </message>
    <message>
        <source>パスに「=」を含むプロジェクトはコンパイルリストに入れられないため、追加しませんでした:
</source>
        <translation>A compile list cannot hold a project whose path contains &quot;=&quot;. Not added:
</translation>
    </message>
    <message>
        <source>%1 (%2) が実行ファイルより新しい</source>
        <translation>%1 (%2) is newer than the executable</translation>
    </message>
    <message>
        <source>実行ファイル %1 が見つからない</source>
        <translation>Executable %1 not found</translation>
    </message>
    <message>
        <source>実行ファイル名 (ExeName32) が指定されていない</source>
        <translation>No executable name (ExeName32) set</translation>
    </message>
    <message>
        <source>コンパイラがまだ実行中です。今すぐ終了しますか？</source>
        <translation>The compiler is still running. End it now?</translation>
    </message>
    <message>
        <source>compile.log に書き込めません(</source>
        <translation>Cannot write to compile.log (</translation>
    </message>
    <message>
        <source>)：</source>
        <translation>): </translation>
    </message>
    <message>
        <source>compile.log は %1 に書き込みます</source>
        <translation>compile.log is written to %1</translation>
    </message>
    <message>
        <source>二重起動を確かめられないため、ウィンドウを開きました（%1）</source>
        <translation>Opened a window: could not check for a running instance (%1)</translation>
    </message>
    <message>
        <source>先に起動したウィンドウが応答しないため、ウィンドウを開きました</source>
        <translation>Opened a window: the one started earlier does not answer</translation>
    </message>
    <message>
        <source>条件付きコンパイル定数が正しくありません: %1（名前=整数、True または False）</source>
        <translation>Invalid conditional constant: %1 (NAME=integer, True or False)</translation>
    </message>
    <message>
        <source>出力フォルダがありません: %1</source>
        <translation>Output folder not found: %1</translation>
    </message>
    <message>
        <source>出力フォルダに書き込めません: %1</source>
        <translation>Cannot write to output folder: %1</translation>
    </message>
    <message>
        <source>%1: 参照する %2 がコンパイルされなかったため、コンパイルしませんでした</source>
        <translation>%1: not compiled, because %2 that it references was not compiled</translation>
    </message>
    <message>
        <source>%1 は既に存在します。
上書きしますか?</source>
        <translation>%1 already exists.
Replace it?</translation>
    </message>
</context>
<context>
    <name>vbfleet::LogModel</name>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>日付</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>コメント</source>
        <translation>Comment</translation>
    </message>
</context>
<context>
    <name>vbfleet::MainMenus</name>
    <message>
        <source>ファイル(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>新規作成(&amp;N)</source>
        <translation>&amp;New</translation>
    </message>
    <message>
        <source>開く(&amp;O)</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>VBのパス</source>
        <translation>VB Path</translation>
    </message>
    <message>
        <source>終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>編集(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>追加(&amp;A)</source>
        <translation>&amp;Add...</translation>
    </message>
    <message>
        <source>削除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>ログクリア</source>
        <translation>Clear Log</translation>
    </message>
    <message>
        <source>コンパイル(&amp;C)</source>
        <translation>&amp;Compile</translation>
    </message>
    <message>
        <source>選択プロジェクト(&amp;S)</source>
        <translation>&amp;Selected Projects</translation>
    </message>
    <message>
        <source>更新日時で自動判別(&amp;A)</source>
        <translation>&amp;Auto (Out of Date)</translation>
    </message>
    <message>
        <source>全てコンパイル</source>
        <translation>Compile All</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>ツールバー(&amp;T)</source>
        <translation>&amp;Toolbar</translation>
    </message>
    <message>
        <source>ステータスバー(&amp;S)</source>
        <translation>&amp;Status Bar</translation>
    </message>
    <message>
        <source>大きいアイコン(&amp;G)</source>
        <translation>Lar&amp;ge Icons</translation>
    </message>
    <message>
        <source>小さいアイコン(&amp;M)</source>
        <translation>S&amp;mall Icons</translation>
    </message>
    <message>
        <source>一覧(&amp;L)</source>
        <translation>&amp;List</translation>
    </message>
    <message>
        <source>詳細(&amp;D)</source>
        <translation>&amp;Details</translation>
    </message>
    <message>
        <source>最新情報に更新(&amp;R)</source>
        <translation>&amp;Refresh</translation>
    </message>
    <message>
        <source>ヘルプ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>バージョン情報(&amp;A)</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>ポップアップ</source>
        <translation>Popup</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>コンパイル</source>
        <translation>Compile</translation>
    </message>
    <message>
        <source>Language / 言語</source>
        <translation>Language / 言語</translation>
    </message>
    <message>
        <source>同時コンパイル数(&amp;J)</source>
        <translation>Parallel &amp;Jobs</translation>
    </message>
    <message>
        <source>ログをコピー(&amp;C)</source>
        <translation>&amp;Copy Log</translation>
    </message>
    <message>
        <source>ログを保存...</source>
        <translation>Save Log...</translation>
    </message>
    <message>
        <source>コンパイルオプション(&amp;O)</source>
        <translation>Compile &amp;Options...</translation>
    </message>
    <message>
        <source>コンパイル中止(&amp;S)</source>
        <translation>S&amp;top Compile</translation>
    </message>
    <message>
        <source>参照も確認する(&amp;K)</source>
        <translation>Chec&amp;k References</translation>
    </message>
    <message>
        <source>フォルダを開く(&amp;F)</source>
        <translation>Open &amp;Folder</translation>
    </message>
    <message>
        <source>VBで開く(&amp;V)</source>
        <translation>Open in &amp;VB</translation>
    </message>
</context>
<context>
    <name>vbfleet::MainToolbar</name>
    <message>
        <source>ツールバー</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>新規</source>
        <translation>New</translation>
    </message>
    <message>
        <source>開く</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>追加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>選択</source>
        <translation>Selected</translation>
    </message>
    <message>
        <source>自動判別</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>全て</source>
        <translation>All</translation>
    </message>
    <message>
        <source>最新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>表示</source>
        <translation>View</translation>
    </message>
</context>
<context>
    <name>vbfleet::ProjectListView</name>
    <message>
        <source>名前またはパスで絞り込み</source>
        <translation>Filter by name or path</translation>
    </message>
    <message>
        <source>絞り込み</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>要のみ(&amp;Y)</source>
        <translation>Due onl&amp;y</translation>
    </message>
</context>
<context>
    <name>vbfleet::StatusBar</name>
    <message>
        <source>進行状況</source>
        <translation>Progress</translation>
    </message>
</context>
<context>
    <name>vbfleet::frmComp</name>
    <message>
        <source>コンパイル中はコンパイルオプションを変更できません</source>
        <translation>Compile options cannot change during a compile</translation>
    </message>
    <message>
        <source>コンパイルの終了を待っています</source>
        <translation>Waiting for the compile to end</translation>
    </message>
    <message>
        <source>評価中はコンパイルできません</source>
        <translation>Cannot compile while checking</translation>
    </message>
    <message>
        <source>ログをクリアします</source>
        <translation>Clear the log.</translation>
    </message>
    <message>
        <source>コンパイル中はプロジェクトの一覧を変更できません</source>
        <translation>The project list cannot change during a compile</translation>
    </message>
    <message>
        <source>表示する言語（次回の起動から使われます）:</source>
        <translation>Display language (used from the next start):</translation>
    </message>
    <message>
        <source>コンパイル中のプロジェクトが終わり次第中止します</source>
        <translation>Stopping after the projects being compiled</translation>
    </message>
    <message>
        <source>%1 を起動できません。</source>
        <translation>Cannot start %1.</translation>
    </message>
    <message>
        <source>フォルダ %1 を開けません。</source>
        <translation>Cannot open folder %1.</translation>
    </message>
    <message>
        <source>%1件のファイル（要 %2件）</source>
        <translation>%1 files (%2 due)</translation>
    </message>
    <message>
        <source>VBのパスを選ぶ</source>
        <translation>Choose the VB path</translation>
    </message>
    <message>
        <source>テキストファイル(*.txt) | *.txt</source>
        <translation>Text files (*.txt) | *.txt</translation>
    </message>
    <message>
        <source>ログを保存</source>
        <translation>Save Log</translation>
    </message>
    <message>
        <source>ログを保存できません: %1
%2</source>
        <translation>Cannot save the log: %1
%2</translation>
    </message>
    <message>
        <source>ファイルが見つかりません: %1</source>
        <translation>File not found: %1</translation>
    </message>
    <message>
        <source>エディタを起動できません: %1</source>
        <translation>Cannot start the editor: %1</translation>
    </message>
</context>
</TS>
