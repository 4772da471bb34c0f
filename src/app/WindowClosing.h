#pragma once

#include <QString>

#include <functional>

namespace vbfleet {

// How far the window has got with closing, and what each request to close
// does at each point of a compile run. The window carries the steps out; the
// rules live here so that one table can test them.
class WindowClosing {
public:
    enum class State {
        Open, // nobody has asked to close
        AfterRun, // File > Exit during a run, its stop answered Yes: close once the run has wound down
        ProgramExit, // the program closes the window: no more questions
        QuitNow, // ended from outside: the compilers end now, nobody is asked
    };
    // Where the compile run stands when a request comes.
    enum class Run {
        None,
        Compiling, // walking the list
        Stopping, // asked to stop, compilers still in hand
        WindingDown, // stopped or done, nothing left to end: its last signals, its final message
    };
    enum class Step {
        Close, // let the window close
        Stay, // keep the window, nothing more to do
        AskStop, // ask whether to stop the run after the current projects
        OfferEndNow, // ask again, then whether to end the compilers now; else wait
        Wait, // keep the window and say that the run is winding down
        AskSave, // offer to save a modified list: close unless cancelled
        StopAfterCurrent, // stop the run after the current projects, close when it has ended
        StopNow, // end the compilers now, close when the run has ended
        ReportRun, // the run has ended on its own: its final message, the window stays
        RefreshMarks, // the exit was cancelled after a run stopped for it: the marks are stale
    };

    State state() const { return m_state; }
    bool quitting() const { return m_state == State::QuitNow; }

    // The window is asked to close: its close box, the system menu, Alt+F4,
    // or the program's own close once a step above has said Close.
    Step closeRequested(Run run) const;
    // Puts the questions of AskStop or OfferEndNow through ask, which gives
    // the box's answer; run says where the run stands after each answer,
    // since it may end while a question is up. Gives StopAfterCurrent,
    // StopNow, Wait or Stay.
    using Ask = std::function<int(const QString &prompt, int flags)>;
    static Step stopAnswered(Step asked, const Ask &ask, const std::function<Run()> &run);
    // The File menu's exit. During a run it asks the stop question as the
    // close box does (AskStop, OfferEndNow); its answers go through
    // exitStopAnswered.
    Step exitRequested(Run run);
    // stopAnswered for an exit: Yes to the stop question while the run is
    // still on makes the program end once the run has wound down.
    Step exitStopAnswered(Step asked, const Ask &ask, const std::function<Run()> &run);
    // The Compile menu's stop and Esc during a run: the questions of the
    // close box, without closing anything.
    static Step stopRequested(Run run);
    // A signal or a closing console: whoever asked cannot answer a question.
    Step quitRequested(Run run);
    // The run has wound down and let go of its compilers.
    Step runEnded();
    // The answer to the save question of an exit (true = go on and close).
    Step saveAnswered(bool goOn);

    // The desktop session is ending. Without leave to ask, a modified list
    // keeps the session from ending, since going on would lose it unseen.
    enum class SessionStep { End, AskSave, Refuse };
    static SessionStep sessionEnding(bool listModified, bool mayAsk);

private:
    State m_state = State::Open;
};

} // namespace vbfleet
