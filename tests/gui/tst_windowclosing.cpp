// What each request to close the window does at each point of a compile run.
#include "app/WindowClosing.h"

#include <QTest>

#include <vector>

using namespace vbfleet;
using State = WindowClosing::State;
using Run = WindowClosing::Run;
using Step = WindowClosing::Step;

namespace {
enum class Event { CloseBox, Exit, Quit, RunEnded, SaveYes, SaveCancelled };

Step apply(WindowClosing &closing, Event event, Run run)
{
    switch (event) {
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

class TestWindowClosing : public QObject {
    Q_OBJECT

private slots:
    void requestsFollowTheRunAndWhatWasAsked_data();
    void requestsFollowTheRunAndWhatWasAsked();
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
    QTest::newRow("Exit during a run: stop after the current projects, then the question")
        << Turns {E(Event::Exit, Run::Compiling, Step::StopAfterCurrent, State::AfterRun),
                  E(Event::RunEnded, Run::None, Step::AskSave, State::AfterRun),
                  E(Event::SaveYes, Run::None, Step::Close, State::ProgramExit)};
    QTest::newRow("Exit during a run, cancelled afterwards: the stopped run's marks are stale")
        << Turns {E(Event::Exit, Run::Compiling, Step::StopAfterCurrent, State::AfterRun),
                  E(Event::RunEnded, Run::None, Step::AskSave, State::AfterRun),
                  E(Event::SaveCancelled, Run::None, Step::RefreshMarks, State::Open),
                  E(Event::RunEnded, Run::None, Step::ReportRun, State::Open)};
    QTest::newRow("close box while an exit waits for the run: offer to end it now")
        << Turns {E(Event::Exit, Run::Compiling, Step::StopAfterCurrent, State::AfterRun),
                  E(Event::CloseBox, Run::Stopping, Step::OfferEndNow, State::AfterRun)};

    QTest::newRow("signal, no run: the window goes at once")
        << Turns {E(Event::Quit, Run::None, Step::Close, State::QuitNow),
                  E(Event::CloseBox, Run::None, Step::Close, State::QuitNow)};
    QTest::newRow("signal during a run: the compilers end now, then the window goes")
        << Turns {E(Event::Quit, Run::Compiling, Step::StopNow, State::QuitNow),
                  E(Event::CloseBox, Run::Stopping, Step::Wait, State::QuitNow),
                  E(Event::RunEnded, Run::None, Step::Close, State::QuitNow),
                  E(Event::CloseBox, Run::None, Step::Close, State::QuitNow)};
    QTest::newRow("signal while an exit waits for the run: nobody is asked")
        << Turns {E(Event::Exit, Run::Compiling, Step::StopAfterCurrent, State::AfterRun),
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
    for (size_t i = 0; i < turns.size(); ++i) {
        const Turn &turn = turns[i];
        const QByteArray where = "turn " + QByteArray::number(qulonglong(i) + 1);
        QVERIFY2(apply(closing, turn.event, turn.run) == turn.step, where.constData());
        QVERIFY2(closing.state() == turn.after, where.constData());
        QCOMPARE(closing.quitting(), turn.after == State::QuitNow);
    }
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
