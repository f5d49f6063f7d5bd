/*
 * Decides from a stream of timed frames when a screen has held still long enough to be captured.
 * process compares each frame with an anchor, the frame that stands for the current state, and
 * judges that state once it has lasted settleDuration. Before that, trackMotionRegions may mask a
 * small area that keeps moving, so that it does not hold the screen unsettled for good. The caller
 * reports back through recordSavedFrame or noteRejectedCapture, which shape later decisions.
 */
#include "tools/screenshot-sessions/AutoCaptureDetector.h"

#include <algorithm>

namespace quorvel {

AutoCaptureDetector::AutoCaptureDetector(AutoCaptureConfiguration configuration) : m_configuration(configuration) { }

bool AutoCaptureDetector::matches(const VisualFrame& a, const VisualFrame& b,
                                  const std::optional<CellRegion>& excluding) const
{
    // Frames that cannot be compared never match. The limit is inclusive: with noiseCells at 3,
    // three changed cells still match and four do not.
    const FrameDifference difference = a.difference(b, excluding);
    return difference.isComparable && difference.changedCount <= m_configuration.noiseCells;
}

void AutoCaptureDetector::reanchor(const VisualFrame& frame, double time)
{
    // The time may lie before the current sample, when the state was first seen earlier; settling
    // then counts from that moment.
    m_anchor = frame;
    m_anchorTime = time;
    m_pendingOutlier.reset();
    // A judged state that gives way makes the screen unsettled from now on; a state still
    // settling keeps the unrest it began with.
    if (m_hasEvaluatedCurrentState)
        m_unsettledSince = time;
    // Cleared only after the test above, which needs the old value.
    m_hasEvaluatedCurrentState = false;
}

AutoCaptureDecision AutoCaptureDetector::finish(const VisualFrame& frame, double time, AutoCaptureDecision decision)
{
    // Each return of process passes through here, so the next motion is measured between two
    // consecutive samples. The oldest of the recent frames makes room once the limit is reached.
    m_previous = frame;
    if (m_recentFrames.size() >= recentFrameLimit)
        m_recentFrames.erase(m_recentFrames.begin());
    m_recentFrames.push_back({frame, time});
    return decision;
}

AutoCaptureDecision AutoCaptureDetector::process(const VisualFrame& frame, double time)
{
    m_latestSampleTime = time;
    if (!m_anchor) {
        m_anchor = frame;
        m_anchorTime = time;
        m_pendingOutlier.reset();
        m_hasEvaluatedCurrentState = false;
        m_unsettledSince = time;
        return finish(frame, time, AutoCaptureDecision::noAction);
    }

    // Comes before the comparison with the anchor, because it can change both the ignored region
    // and the anchor used there.
    trackMotionRegions(frame, time);

    const FrameDifference fromAnchor = m_anchor->difference(frame, m_ignoredRegion);
    if (fromAnchor.isComparable && fromAnchor.changedCount <= m_configuration.noiseCells) {
        m_pendingOutlier.reset(); // one odd frame between two matching ones is forgotten
        // A judged state gets no second decision while it lasts; one not yet judged goes on to the
        // settling test.
        if (m_hasEvaluatedCurrentState)
            return finish(frame, time, AutoCaptureDecision::noAction);
    } else {
        if (!m_pendingOutlier) {
            // One differing frame alone never moves the anchor.
            m_pendingOutlier = TimedFrame{frame, time};
            return finish(frame, time, AutoCaptureDecision::noAction);
        }
        // Copied because reanchor resets m_pendingOutlier. With anchor A, frame B at 1.0 and B
        // again at 1.5, the anchor becomes B from 1.0; had the second frame been C, it would be C
        // from 1.5.
        const TimedFrame outlier = *m_pendingOutlier;
        if (matches(outlier.frame, frame, m_ignoredRegion))
            reanchor(outlier.frame, outlier.time); // the new state began when the outlier was seen
        else
            reanchor(frame, time); // still moving
        if (!fromAnchor.isComparable)
            m_ignoredRegion.reset();
    }

    // Reaching settleDuration exactly counts as settled.
    if (time - m_anchorTime < m_configuration.settleDuration)
        return finish(frame, time, AutoCaptureDecision::noAction);

    m_hasEvaluatedCurrentState = true;
    // With no unrest recorded, motion cannot create an ignored region until the anchor moves
    // again.
    m_unsettledSince.reset();
    if (matchesSavedFrame(frame))
        return finish(frame, time, AutoCaptureDecision::alreadyCaptured);
    // A different screen wipes the count and is captured. The same one is tried again after each
    // settling until the limit: with a maximum of 3, it is still captured after two rejections but
    // not after three.
    if (m_rejectedCandidate) {
        if (!matches(*m_rejectedCandidate, frame, m_ignoredRegion)) {
            m_rejectedCandidate.reset();
            m_consecutiveCaptureRejections = 0;
            return finish(frame, time, AutoCaptureDecision::capture);
        }
        if (m_consecutiveCaptureRejections >= m_configuration.maximumCaptureRejections)
            return finish(frame, time, AutoCaptureDecision::noAction); // this screen is given up
    }
    return finish(frame, time, AutoCaptureDecision::capture);
}

void AutoCaptureDetector::trackMotionRegions(const VisualFrame& frame, double time)
{
    if (!m_previous)
        return;
    const VisualFrame& previous = *m_previous;
    // The region and the motion bounds are cells of the old frame size and mean nothing on the new
    // one.
    if (previous.width != frame.width || previous.height != frame.height) {
        m_lastMotionTime = time;
        m_ignoredRegion.reset();
        m_ignoredRegionQuietSince.reset();
        m_recentMotion.clear();
        return;
    }

    // Measured without the mask, so movement inside the ignored region is seen too. Old entries
    // are kept slightly longer than the medium tier looks back; each tier filters them again.
    const FrameDifference motion = previous.difference(frame);
    std::erase_if(m_recentMotion, [&](const Motion& entry) {
        return time - entry.time > m_configuration.mediumRegionPersistence + 1;
    });

    if (m_ignoredRegion) {
        const FrameDifference outside = previous.difference(frame, m_ignoredRegion);
        // Frames that cannot be compared count as fully changed. With no cells left to compare,
        // the share is 0, which also avoids a division by zero.
        double share = 1;
        if (outside.isComparable)
            share = outside.comparedCount == 0 ? 0 : double(outside.changedCount) / double(outside.comparedCount);
        if (share >= m_configuration.screenChangeFraction) {
            // The whole screen changed: the region means nothing any more.
            m_ignoredRegion.reset();
            m_ignoredRegionQuietSince.reset();
            m_recentMotion.clear();
        } else if (motion.changedCount - outside.changedCount > m_configuration.noiseCells) {
            // Changes inside are the total less those outside: 12 in all and 2 outside leave 10,
            // above a noiseCells of 4, so the quiet time starts over.
            m_ignoredRegionQuietSince.reset(); // still moving inside
        } else if (!m_ignoredRegionQuietSince) {
            m_ignoredRegionQuietSince = time;
        } else if (time - *m_ignoredRegionQuietSince >= m_configuration.regionReleaseDuration) {
            m_ignoredRegion.reset();
            m_ignoredRegionQuietSince.reset();
            // Without this, motion from before the release could help to promote the same region
            // again.
            m_recentMotion.clear();
            // What happened inside the region while it was ignored may have left another screen.
            if (m_anchor && !matches(*m_anchor, frame, std::nullopt))
                reanchor(frame, time);
        }
    }

    if (motion.changedCount <= m_configuration.noiseCells || !motion.changedBounds)
        return; // noise is not motion
    m_lastMotionTime = time;
    m_recentMotion.push_back({time, *motion.changedBounds});
    // One region at a time, and only while the screen is unsettled; promoteMotionRegion reads
    // m_unsettledSince without testing it.
    if (m_ignoredRegion || !m_unsettledSince)
        return;
    promoteMotionRegion(frame, time);
}

bool AutoCaptureDetector::promoteMotionRegion(const VisualFrame& frame, double time)
{
    const double unsettledFor = time - *m_unsettledSince;
    const StatusBarInsets insets = VisualFrame::statusBarInsets(frame.width, frame.height);
    // The status bar is left out of the area: 40 rows by 20 columns with a top inset of 2 and no
    // side insets give 38 * 20 = 760 cells, so a fraction of 0.1 allows 76.
    const double area = double(frame.height - insets.top) * double(frame.width - insets.left - insets.right);
    const struct {
        double persistence;
        double fraction;
    } tiers[] = {{m_configuration.smallRegionPersistence, m_configuration.smallRegionFraction},
                 {m_configuration.mediumRegionPersistence, m_configuration.mediumRegionFraction}};

    // The small tier is tried first, and the first one that fits ends the search. A tier is open
    // only once the screen has been unsettled for its whole persistence.
    for (const auto& tier : tiers) {
        if (tier.persistence > unsettledFor)
            continue;
        std::optional<CellRegion> united;
        int entries = 0;
        for (const Motion& entry : m_recentMotion) {
            if (time - entry.time > tier.persistence)
                continue;
            ++entries;
            united = !united ? entry.bounds
                             : CellRegion{.minX = std::min(united->minX, entry.bounds.minX),
                                          .minY = std::min(united->minY, entry.bounds.minY),
                                          .maxX = std::max(united->maxX, entry.bounds.maxX),
                                          .maxY = std::max(united->maxY, entry.bounds.maxY)};
        }
        // A single change is not lasting motion; at least two within the tier's time are needed.
        if (entries < 2)
            continue;
        // Bounds include both ends, hence the + 1: columns 3 to 5 are three columns.
        const double unitedArea = double(united->maxX - united->minX + 1) * double(united->maxY - united->minY + 1);
        if (unitedArea > tier.fraction * area)
            continue; // spread too wide for this tier

        const CellRegion region = united->expanded(1, frame.width, frame.height);
        m_ignoredRegion = region;
        m_ignoredRegionQuietSince.reset();
        // The state began when the screen, seen without the region, last looked different.
        TimedFrame candidate{frame, time};
        // Walks from the newest frame back and stops at the first mismatch. If the frames at 3 and
        // 4 match the one at 5 but that at 2 does not, the anchor dates from 3 and the time since
        // then already counts as settling.
        for (auto entry = m_recentFrames.rbegin(); entry != m_recentFrames.rend(); ++entry) {
            if (!matches(entry->frame, frame, region))
                break;
            candidate = *entry;
        }
        reanchor(candidate.frame, candidate.time);
        return true;
    }
    return false;
}

bool AutoCaptureDetector::matchesSavedFrame(const VisualFrame& frame) const
{
    for (const VisualFrame& saved : m_savedFrames) {
        if (saved.width != frame.width || saved.height != frame.height)
            continue;
        const FrameDifference difference = saved.difference(frame, m_ignoredRegion);
        // A share of the compared cells, not a count: 5 of 500 is 0.01 and passes a limit of 0.02.
        // With nothing to compare the share is taken as 0, so a negative duplicateFraction matches
        // no frame at all.
        const bool same = difference.comparedCount > 0
            ? double(difference.changedCount) / double(difference.comparedCount) <= m_configuration.duplicateFraction
            : m_configuration.duplicateFraction >= 0;
        if (same)
            return true;
    }
    return false;
}

void AutoCaptureDetector::noteRejectedCapture(const VisualFrame& captured, const VisualFrame& candidate, double time)
{
    // The screen as the capture saw it is the new state, unsettled from now on.
    reanchor(captured, time);
    m_previous = captured;
    // Emptied so that a later promotion cannot date the state back to frames from before the
    // capture.
    m_recentFrames.clear();
    // reanchor sets this only when the state had been judged; here it must have a value in either
    // case.
    if (!m_unsettledSince)
        m_unsettledSince = time;
    // Compared without the ignored region. The same candidate adds to the count, another one
    // replaces it and starts again at 1.
    if (m_rejectedCandidate && matches(*m_rejectedCandidate, candidate, std::nullopt)) {
        ++m_consecutiveCaptureRejections;
        return;
    }
    m_rejectedCandidate = candidate;
    m_consecutiveCaptureRejections = 1;
}

void AutoCaptureDetector::recordSavedFrame(const VisualFrame& frame)
{
    // The anchor is left alone: the current state stays judged and is not captured again while it
    // lasts.
    m_savedFrames.push_back(frame);
    m_consecutiveCaptureRejections = 0;
    m_rejectedCandidate.reset();
}

AutoCaptureActivity AutoCaptureDetector::activity() const
{
    if (!m_anchor || !m_latestSampleTime)
        return AutoCaptureActivity::Watching{};
    // Tested before the judged flag, so a settled screen that has just shown one differing frame
    // reports Changing.
    if (m_pendingOutlier)
        return AutoCaptureActivity::Changing{};
    if (m_hasEvaluatedCurrentState)
        return AutoCaptureActivity::Watching{};
    const double stable = *m_latestSampleTime - m_anchorTime;
    // Zero means that the anchor was set at the latest sample. With the anchor at 10 and the
    // latest sample at 12, the state is Settling with 2 stable.
    if (stable <= 0)
        return AutoCaptureActivity::Changing{};
    return AutoCaptureActivity::Settling{.stable = stable, .required = m_configuration.settleDuration};
}

} // namespace quorvel
