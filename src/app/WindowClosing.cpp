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
    if (run != Run::None) {
        // The projects in hand are finished first; the question comes after.
        m_state = State::AfterRun;
        return Step::StopAfterCurrent;
    }
    return Step::AskSave;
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
