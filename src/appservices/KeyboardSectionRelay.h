#pragma once

#include "appservices/KeyboardSectionRoutable.h"

namespace rc {

// A page model's keyboard side handed on, call for call, to the part of the
// page that owns its lists and their keys: the main window's key routing
// keeps talking to the page model. The target lives as long as the relay
// and is given before the first call (the page model's constructor gives
// its keyboard part once the parts are made).
class KeyboardSectionRelay : public KeyboardSectionRoutable
{
public:
    bool handleArrowKey(ArrowDirection direction, bool extendSelection) override
    {
        return m_target->handleArrowKey(direction, extendSelection);
    }
    bool handleSpaceKey() override { return m_target->handleSpaceKey(); }
    bool hasFullScreenCandidate() const override { return m_target->hasFullScreenCandidate(); }
    void toggleFullScreenRequest() override { m_target->toggleFullScreenRequest(); }
    bool isMediaSectionActive() const override { return m_target->isMediaSectionActive(); }
    void selectAllVisibleFiles() override { m_target->selectAllVisibleFiles(); }
    bool canRemoveSelectedAssignedFiles() const override { return m_target->canRemoveSelectedAssignedFiles(); }
    void removeSelectedAssignedFiles() override { m_target->removeSelectedAssignedFiles(); }
    QList<SettlingNavigator *> settlingNavigators() const override { return m_target->settlingNavigators(); }

protected:
    void relayTo(KeyboardSectionRoutable &target) { m_target = &target; }

private:
    KeyboardSectionRoutable *m_target = nullptr;
};

} // namespace rc
