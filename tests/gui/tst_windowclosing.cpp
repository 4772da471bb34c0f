// What each request to close the window does at each point of a compile run.
#include "app/DialogService.h"
#include "app/WindowClosing.h"

#include <QTest>

#include <vector>

using namespace vbfleet;
using State = WindowClosing::State;
using Run = WindowClosing::Run;
using Step = WindowClosing::Step;

namespace {
enum class Event {
    CloseBox,
    Exit,
    // The exit's stop questions, as the user answers them: the stop
    // question, then the offer to end the compilers now where one comes.
    ExitYes,
    ExitNo,
    ExitYesNo,
    ExitYesYes,
    Quit,
    RunEnded,
    SaveYes,
    SaveCancelled
};

Step answerExit(WindowClosing &closing, Step asked, QList<int> answers, Run run)
{
    const auto ask = [&answers](const QString &, int) { return answers.isEmpty() ? mb::Cancel : answers.takeFirst(); };
    return closing.exitStopAnswered(asked, ask, [run] { return run; });
}

Step apply(WindowClosing &closing, Event event, Run run, Step asked)
{
    switch (event) {
    case Event::ExitYes:
        return answerExit(closing, asked, {mb::Yes}, run);
    case Event::ExitNo:
        return answerExit(closing, asked, {mb::No}, run);
    case Event::ExitYesNo:
        return answerExit(closing, asked, {mb::Yes, mb::No}, run);
    case Event::ExitYesYes:
        return answerExit(closing, asked, {mb::Yes, mb::Yes}, run);
    case Event::CloseBox:
        return closing.closeRequested(run);
    case Event::Exit:
        return closing.exitRequested(run);
    case Event::Quit:
        return closing.quitRequested(run);
    case Event::RunEnded:
        return closing.runEnded();
    case Event::SaveYes:
        return closing.saveAnswered(true);
    case Event::SaveCancelled:
        break;
    }
    return closing.saveAnswered(false);
}

// One request as the window meets it: where the run stands, and what follows.
struct Turn {
    Event event;
    Run run;
    Step step;
    State after;
};
using Turns = std::vector<Turn>;
} // namespace

Q_DECLARE_METATYPE(Turns)
Q_DECLARE_METATYPE(WindowClosing::Run)
Q_DECLARE_METATYPE(WindowClosing::Step)

class TestWindowClosing : public QObject {
    Q_OBJECT

private slots:
    void requestsFollowTheRunAndWhatWasAsked_data();
    void requestsFollowTheRunAndWhatWasAsked();
    void stopCommandAsksOnlyWhileARunCanStop_data();
    void stopCommandAsksOnlyWhileARunCanStop();
    void sessionEndNeverDropsAModifiedListUnseen_data();
    void sessionEndNeverDropsAModifiedListUnseen();
};

void TestWindowClosing::requestsFollowTheRunAndWhatWasAsked_data()
{
    QTest::addColumn<Turns>("turns");
    const auto E = [](Event e, Run r, Step s, State a) { return Turn {e, r, s, a}; };

    QTest::newRow("close box, no run: the save question")
        << Turns {E(Event::CloseBox, Run::None, Step::AskSave, State::Open)};
    QTest::newRow("close box during a run: the stop question, the window stays")
        << Turns {E(Event::CloseBox, Run::Compiling, Step::AskStop, State::Open)};
    // Yes to the stop question: the run winds down, the window waits for it.
    QTest::newRow("second close while a compiler still runs: offer to end it now")
        << Turns {E(Event::CloseBox, Run::Compiling, Step::AskStop, State::Open),
                  E(Event::CloseBox, Run::Stopping, Step::OfferEndNow, State::Open)};
    QTest::newRow("close while the run has nothing left to end: wait")
        << Turns {E(Event::CloseBox, Run::WindingDown, Step::Wait, State::Open)};
    QTest::newRow("run that ends on its own: its final message")
        << Turns {E(Event::CloseBox, Run::Compiling, Step::AskStop, State::Open),
                  E(Event::RunEnded, Run::None, Step::ReportRun, State::Open),
                  E(Event::CloseBox, Run::None, Step::AskSave, State::Open)};

    QTest::newRow("Exit, no run, saved: the window goes without another question")
        << Turns {E(Event::Exit, Run::None, Step::AskSave, State::Open),
                  E(Event::SaveYes, Run::None, Step::Close, State::ProgramExit),
                  E(Event::CloseBox, Run::None, Step::Close, State::ProgramExit)};
    QTest::newRow("Exit, no run, cancelled: the window stays open")
        << Turns {E(Event::Exit, Run::None, Step::AskSave, State::Open),
                  E(Event::SaveCancelled, Run::None, Step::Stay, State::Open),
                  E(Event::CloseBox, Run::None, Step::AskSave, State::Open)};
    QTest::newRow("Exit during a run, Yes: stop after the current projects, then the question")
        << Turns {E(Event::Exit, Run::Compiling, Step::AskStop, State::Open),
                  E(Event::ExitYes, Run::Compiling, Step::StopAfterCurrent, State::AfterRun),
                  E(Event::RunEnded, Run::None, Step::AskSave, State::AfterRun),
                  E(Event::SaveYes, Run::None, Step::Close, State::ProgramExit)};
    QTest::newRow("Exit during a run, No: the run goes on and reports its end")
        << Turns {E(Event::Exit, Run::Compiling, Step::AskStop, State::Open),
                  E(Event::ExitNo, Run::Compiling, Step::Stay, State::Open),
                  E(Event::RunEnded, Run::None, Step::ReportRun, State::Open)};
    QTest::newRow("Exit during a run, cancelled afterwards: the stopped run's marks are stale")
        << Turns {E(Event::Exit, Run::Compiling, Step::AskStop, State::Open),
                  E(Event::ExitYes, Run::Compiling, Step::StopAfterCurrent, State::AfterRun),
                  E(Event::RunEnded, Run::None, Step::AskSave, State::AfterRun),
                  E(Event::SaveCancelled, Run::None, Step::RefreshMarks, State::Open),
                  E(Event::RunEnded, Run::None, Step::ReportRun, State::Open)};
    QTest::newRow("Exit, Yes, when the run ended meanwhile: it exits once the run has let go")
        << Turns {E(Event::Exit, Run::Compiling, Step::AskStop, State::Open),
                  E(Event::ExitYes, Run::WindingDown, Step::Stay, State::AfterRun),
                  E(Event::RunEnded, Run::None, Step::AskSave, State::AfterRun)};
    QTest::newRow("Exit, Yes, after the run has reported: nothing is left to wait for")
        << Turns {E(Event::Exit, Run::Compiling, Step::AskStop, State::Open),
                  E(Event::ExitYes, Run::None, Step::Stay, State::Open)};
    QTest::newRow("close box while an exit waits for the run: offer to end it now")
        << Turns {E(Event::Exit, Run::Compiling, Step::AskStop, State::Open),
                  E(Event::ExitYes, Run::Compiling, Step::StopAfterCurrent, State::AfterRun),
                  E(Event::CloseBox, Run::Stopping, Step::OfferEndNow, State::AfterRun)};
    QTest::newRow("Exit while a stopped run still waits for a compiler: the offer to end it, then the exit")
        << Turns {E(Event::CloseBox, Run::Compiling, Step::AskStop, State::Open),
                  E(Event::Exit, Run::Stopping, Step::OfferEndNow, State::Open),
                  E(Event::ExitYesYes, Run::Stopping, Step::StopNow, State::AfterRun),
                  E(Event::RunEnded, Run::None, Step::AskSave, State::AfterRun)};
    QTest::newRow("Exit while a stopped run waits, compiler kept: the exit still follows the run")
        << Turns {E(Event::Exit, Run::Stopping, Step::OfferEndNow, State::Open),
                  E(Event::ExitYesNo, Run::Stopping, Step::Wait, State::AfterRun)};
    QTest::newRow("Exit while a stopped run waits, No: the window stays for the run's report")
        << Turns {E(Event::Exit, Run::Stopping, Step::OfferEndNow, State::Open),
                  E(Event::ExitNo, Run::Stopping, Step::Wait, State::Open),
                  E(Event::RunEnded, Run::None, Step::ReportRun, State::Open)};
    QTest::newRow("Exit while the run winds down: no question, the exit follows it")
        << Turns {E(Event::Exit, Run::WindingDown, Step::Wait, State::AfterRun),
                  E(Event::RunEnded, Run::None, Step::AskSave, State::AfterRun)};

    QTest::newRow("signal, no run: the window goes at once")
        << Turns {E(Event::Quit, Run::None, Step::Close, State::QuitNow),
                  E(Event::CloseBox, Run::None, Step::Close, State::QuitNow)};
    QTest::newRow("signal during a run: the compilers end now, then the window goes")
        << Turns {E(Event::Quit, Run::Compiling, Step::StopNow, State::QuitNow),
                  E(Event::CloseBox, Run::Stopping, Step::Wait, State::QuitNow),
                  E(Event::RunEnded, Run::None, Step::Close, State::QuitNow),
                  E(Event::CloseBox, Run::None, Step::Close, State::QuitNow)};
    QTest::newRow("signal while an exit waits for the run: nobody is asked")
        << Turns {E(Event::Exit, Run::Compiling, Step::AskStop, State::Open),
                  E(Event::ExitYes, Run::Compiling, Step::StopAfterCurrent, State::AfterRun),
                  E(Event::Quit, Run::Stopping, Step::StopNow, State::QuitNow),
                  E(Event::RunEnded, Run::None, Step::Close, State::QuitNow)};
    QTest::newRow("signal while the exit's save question is up: the quit has closed the window") << Turns {
        E(Event::Exit, Run::None, Step::AskSave, State::Open), E(Event::Quit, Run::None, Step::Close, State::QuitNow),
        E(Event::SaveCancelled, Run::None, Step::Stay, State::QuitNow)};
    QTest::newRow("Exit after a signal does nothing more")
        << Turns {E(Event::Quit, Run::Compiling, Step::StopNow, State::QuitNow),
                  E(Event::Exit, Run::Stopping, Step::Stay, State::QuitNow)};
}

void TestWindowClosing::requestsFollowTheRunAndWhatWasAsked()
{
    QFETCH(Turns, turns);
    WindowClosing closing;
    QCOMPARE(closing.state(), State::Open);
    Step asked = Step::Stay;
    for (size_t i = 0; i < turns.size(); ++i) {
        const Turn &turn = turns[i];
        const QByteArray where = "turn " + QByteArray::number(qulonglong(i) + 1);
        const Step step = apply(closing, turn.event, turn.run, asked);
        asked = step;
        QVERIFY2(step == turn.step, where.constData());
        QVERIFY2(closing.state() == turn.after, where.constData());
        QCOMPARE(closing.quitting(), turn.after == State::QuitNow);
    }
}

void TestWindowClosing::stopCommandAsksOnlyWhileARunCanStop_data()
{
    QTest::addColumn<Run>("run");
    QTest::addColumn<Step>("step");
    QTest::newRow("no run") << Run::None << Step::Stay;
    QTest::newRow("compiling: the stop question") << Run::Compiling << Step::AskStop;
    QTest::newRow("stopping, a compiler in hand: offer to end it") << Run::Stopping << Step::OfferEndNow;
    QTest::newRow("winding down: nothing to stop") << Run::WindingDown << Step::Stay;
}

void TestWindowClosing::stopCommandAsksOnlyWhileARunCanStop()
{
    QFETCH(Run, run);
    QFETCH(Step, step);
    QVERIFY(WindowClosing::stopRequested(run) == step);
    // Asking to stop never starts closing the window.
    WindowClosing closing;
    WindowClosing::stopRequested(run);
    QCOMPARE(closing.state(), State::Open);
}

void TestWindowClosing::sessionEndNeverDropsAModifiedListUnseen_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("mayAsk");
    QTest::addColumn<int>("step");
    using S = WindowClosing::SessionStep;
    QTest::newRow("clean list, may ask") << false << true << int(S::End);
    QTest::newRow("clean list, may not ask") << false << false << int(S::End);
    QTest::newRow("modified, may ask") << true << true << int(S::AskSave);
    QTest::newRow("modified, may not ask") << true << false << int(S::Refuse);
}

void TestWindowClosing::sessionEndNeverDropsAModifiedListUnseen()
{
    QFETCH(bool, modified);
    QFETCH(bool, mayAsk);
    QFETCH(int, step);
    QCOMPARE(int(WindowClosing::sessionEnding(modified, mayAsk)), step);
}

QTEST_GUILESS_MAIN(TestWindowClosing)
#include "tst_windowclosing.moc"
