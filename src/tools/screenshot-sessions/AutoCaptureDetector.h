#pragma once

#include "platform/CaseValue.h"
#include "tools/screenshot-sessions/VisualFrame.h"

#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace quorvel {

struct AutoCaptureConfiguration {
    int noiseCells = 2; // changed pixels that still count as no change
    double settleDuration = 0.8; // seconds a state must last to count as settled
    double duplicateFraction = 0.0025; // changed share up to which a settled screen equals a saved one
    double smallRegionPersistence = 1.6;
    double smallRegionFraction = 0.025;
    double mediumRegionPersistence = 4.5; // also bounds the motion history (plus 1 s)
    double mediumRegionFraction = 0.25;
    double regionReleaseDuration = 0.8; // quiet seconds before an ignored region is released
    double screenChangeFraction = 0.03; // changed share outside the region that is a new screen
    double captureMatchFraction = 0.002; // the capture check's limit
    int maximumCaptureRejections = 3;

    // The configuration every session starts from.
    static AutoCaptureConfiguration standard() { return {}; }

    bool operator==(const AutoCaptureConfiguration&) const = default;
};

enum class AutoCaptureDecision { noAction, capture, alreadyCaptured };

// The cases of AutoCaptureActivity.
struct AutoCaptureActivityCases {
    struct Settling {
        double stable = 0; // seconds the state has lasted
        double required = 0; // seconds it must last
        bool operator==(const Settling&) const = default;
    };
    struct Watching {
        bool operator==(const Watching&) const = default;
    };
    struct Changing {
        bool operator==(const Changing&) const = default;
    };
    using Case = std::variant<Settling, Watching, Changing>;
};

// What the detector is doing, for the status line.
class AutoCaptureActivity : public CaseValue<AutoCaptureActivityCases> {
public:
    AutoCaptureActivity() : CaseValue(Watching{}) { }
    // Each case converts: `AutoCaptureActivity status = Watching{};`.
    using CaseValue::CaseValue;
};

// Decides, one observation frame at a time, when the screen has come to rest on a state worth
// capturing. A single odd frame is held back until the next one decides; an area that keeps
// moving while the rest stays still is left out of the comparisons; a settled screen that equals
// a saved capture is reported as captured already; a screen whose captures keep failing the
// capture check is tried a limited number of times. Times are uptime seconds, increasing.
class AutoCaptureDetector {
public:
    struct TimedFrame {
        VisualFrame frame;
        double time = 0;
        bool operator==(const TimedFrame&) const = default;
    };
    struct Motion {
        double time = 0;
        CellRegion bounds;
        bool operator==(const Motion&) const = default;
    };
    static constexpr std::size_t recentFrameLimit = 12;

    explicit AutoCaptureDetector(AutoCaptureConfiguration configuration = AutoCaptureConfiguration::standard());

    AutoCaptureDecision process(const VisualFrame& frame, double time);
    // The capture check rejected the capture `captured` taken for the settled frame `candidate`.
    void noteRejectedCapture(const VisualFrame& captured, const VisualFrame& candidate, double time);
    // A capture with this comparison frame was added to the session.
    void recordSavedFrame(const VisualFrame& frame);
    AutoCaptureActivity activity() const;

    const AutoCaptureConfiguration& configuration() const { return m_configuration; }
    const std::optional<VisualFrame>& anchor() const { return m_anchor; }
    double anchorTime() const { return m_anchorTime; }
    const std::optional<TimedFrame>& pendingOutlier() const { return m_pendingOutlier; }
    bool hasEvaluatedCurrentState() const { return m_hasEvaluatedCurrentState; }
    const std::optional<CellRegion>& ignoredRegion() const { return m_ignoredRegion; }
    const std::optional<double>& ignoredRegionQuietSince() const { return m_ignoredRegionQuietSince; }
    const std::optional<double>& unsettledSince() const { return m_unsettledSince; }
    const std::vector<Motion>& recentMotion() const { return m_recentMotion; }
    const std::vector<TimedFrame>& recentFrames() const { return m_recentFrames; }
    const std::optional<double>& lastMotionTime() const { return m_lastMotionTime; }
    const std::vector<VisualFrame>& savedFrames() const { return m_savedFrames; }
    int consecutiveCaptureRejections() const { return m_consecutiveCaptureRejections; }
    const std::optional<VisualFrame>& rejectedCandidate() const { return m_rejectedCandidate; }
    const std::optional<double>& latestSampleTime() const { return m_latestSampleTime; }

    bool matchesSavedFrame(const VisualFrame& frame) const;

private:
    // Comparable and at most noiseCells changed pixels.
    bool matches(const VisualFrame& a, const VisualFrame& b, const std::optional<CellRegion>& excluding) const;
    void reanchor(const VisualFrame& frame, double time);
    void trackMotionRegions(const VisualFrame& frame, double time);
    bool promoteMotionRegion(const VisualFrame& frame, double time);
    AutoCaptureDecision finish(const VisualFrame& frame, double time, AutoCaptureDecision decision);

    AutoCaptureConfiguration m_configuration;
    std::optional<VisualFrame> m_anchor;
    double m_anchorTime = 0;
    std::optional<VisualFrame> m_previous;
    std::optional<TimedFrame> m_pendingOutlier;
    bool m_hasEvaluatedCurrentState = false;
    std::optional<CellRegion> m_ignoredRegion;
    std::optional<double> m_ignoredRegionQuietSince;
    std::optional<double> m_unsettledSince;
    std::vector<Motion> m_recentMotion;
    std::vector<TimedFrame> m_recentFrames;
    std::optional<double> m_lastMotionTime;
    std::vector<VisualFrame> m_savedFrames;
    int m_consecutiveCaptureRejections = 0;
    std::optional<VisualFrame> m_rejectedCandidate;
    std::optional<double> m_latestSampleTime;
};

} // namespace quorvel
