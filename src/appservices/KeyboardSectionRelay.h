#pragma once

#include "appservices/KeyboardSectionRoutable.h"

namespace rc {

// A page model's keyboard side handed on, call for call, to the part of the
// page that owns its lists and their keys: the main window's key routing
// keeps talking to the page model. The target lives as long as the relay.
class KeyboardSectionRelay : public KeyboardSectionRoutable
{
public:
    explicit KeyboardSectionRelay(KeyboardSectionRoutable &target) : m_target(target) {}

    bool handleArrowKey(ArrowDirection direction, bool extendSelection) override
    {
        return m_target.handleArrowKey(direction, extendSelection);
    }
    bool handleSpaceKey() override { return m_target.handleSpaceKey(); }
    bool hasFullScreenCandidate() const override { return m_target.hasFullScreenCandidate(); }
    void toggleFullScreenRequest() override { m_target.toggleFullScreenRequest(); }
    bool isMediaSectionActive() const override { return m_target.isMediaSectionActive(); }
    void selectAllVisibleFiles() override { m_target.selectAllVisibleFiles(); }
    bool canRemoveSelectedAssignedFiles() const override { return m_target.canRemoveSelectedAssignedFiles(); }
    void removeSelectedAssignedFiles() override { m_target.removeSelectedAssignedFiles(); }
    QList<SettlingNavigator *> settlingNavigators() const override { return m_target.settlingNavigators(); }

private:
    KeyboardSectionRoutable &m_target;
};

} // namespace rc
