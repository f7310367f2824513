#pragma once

class QQuickWindow;

// Marks the first frame's steps on the start-up timeline: the scene graph ready ("scene_graph"), the
// first frame's items polished ("first_polish"), and rendered ("first_render"). Marked once each,
// from the render thread; the frame's swap is for the caller to mark.
namespace kinlo::host {

void markSceneGraphPhases(QQuickWindow& window);

}  // namespace kinlo::host
