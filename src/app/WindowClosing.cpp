#include "app/WindowClosing.h"

#include "app/DialogService.h"
#include "text/Messages.h"

namespace vbfleet {

WindowClosing::Step WindowClosing::closeRequested(Run run) const
{
    if (m_state == State::ProgramExit)
        return Step::Close;
    if (m_state == State::QuitNow)
        return run == Run::None ? Step::Close : Step::Wait;
    switch (run) {
    case Run::Compiling:
        return Step::AskStop;
    case Run::Stopping:
        // A compiler that does not end (one waiting on a dialog of its own)
        // would hold the window for good.
        return Step::OfferEndNow;
    case Run::WindingDown:
        return Step::Wait;
    case Run::None:
        break;
    }
    return Step::AskSave;
}

WindowClosing::Step WindowClosing::stopAnswered(Step asked, const Ask &ask, const std::function<Run()> &run)
{
    const bool endNow = asked == Step::OfferEndNow;
    if (ask(msg::kStopQuestion, mb::YesNo | mb::Information) != mb::Yes)
        return endNow ? Step::Wait : Step::Stay;
    if (!endNow)
        return run() == Run::Compiling ? Step::StopAfterCurrent : Step::Stay;
    if (run() == Run::None || ask(msg::kEndCompilerNow, mb::YesNo | mb::Exclamation) != mb::Yes || run() == Run::None)
        return Step::Wait;
    return Step::StopNow;
}

WindowClosing::Step WindowClosing::exitRequested(Run run)
{
    if (m_state == State::QuitNow || m_state == State::ProgramExit)
        return Step::Stay;
    switch (run) {
    case Run::Compiling:
    case Run::Stopping:
        // Leaving would throw away the rest of the run: the user says so first.
        return stopRequested(run);
    case Run::WindingDown:
        // Nothing left to stop: the exit follows once the run has let go.
        m_state = State::AfterRun;
        return Step::Wait;
    case Run::None:
        break;
    }
    return Step::AskSave;
}

WindowClosing::Step WindowClosing::exitStopAnswered(Step asked, const Ask &ask, const std::function<Run()> &run)
{
    bool stopWanted = false;
    const Step step = stopAnswered(
        asked,
        [&](const QString &prompt, int flags) {
            const int answer = ask(prompt, flags);
            if (prompt == msg::kStopQuestion)
                stopWanted = answer == mb::Yes;
            return answer;
        },
        run);
    // A run that has reported its end while the question was up leaves
    // nothing to wait for: the user exits again. A quit meanwhile has its own way.
    if (stopWanted && m_state == State::Open && run() != Run::None)
        m_state = State::AfterRun;
    return step;
}

WindowClosing::Step WindowClosing::stopRequested(Run run)
{
    switch (run) {
    case Run::Compiling:
        return Step::AskStop;
    case Run::Stopping:
        return Step::OfferEndNow;
    case Run::WindingDown:
    case Run::None:
        break;
    }
    return Step::Stay;
}

WindowClosing::Step WindowClosing::quitRequested(Run run)
{
    m_state = State::QuitNow;
    return run == Run::None ? Step::Close : Step::StopNow;
}

WindowClosing::Step WindowClosing::runEnded()
{
    switch (m_state) {
    case State::QuitNow:
        return Step::Close;
    case State::AfterRun:
        // The exit that stopped the run: no final message, its question now.
        return Step::AskSave;
    case State::Open:
    case State::ProgramExit:
        break;
    }
    return Step::ReportRun;
}

WindowClosing::Step WindowClosing::saveAnswered(bool goOn)
{
    // The quit that came while the question was up has closed the window.
    if (m_state == State::QuitNow)
        return Step::Stay;
    const bool afterRun = m_state == State::AfterRun;
    if (goOn) {
        m_state = State::ProgramExit;
        return Step::Close;
    }
    m_state = State::Open;
    return afterRun ? Step::RefreshMarks : Step::Stay;
}

WindowClosing::SessionStep WindowClosing::sessionEnding(bool listModified, bool mayAsk)
{
    if (!listModified)
        return SessionStep::End;
    return mayAsk ? SessionStep::AskSave : SessionStep::Refuse;
}

} // namespace vbfleet
