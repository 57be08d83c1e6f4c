#include "render/loudness_target.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

namespace norvikrender {

namespace {

// Rounds to the parameters' 0.01 dB grid, downwards when asked (a ceiling lowered for a
// true peak must not round back up).
double onGrid(double value, double lowest, double highest, bool down = false) {
    const double steps = value / settingStep;
    const double snapped = (down ? std::floor(steps + 1e-9) : std::round(steps)) * settingStep;
    return std::clamp(snapped, lowest, highest);
}

double thresholdOnGrid(double threshold) { return onGrid(threshold, thresholdLowest, thresholdHighest); }
double trimOnGrid(double trim) { return onGrid(trim, trimLowest, trimHighest); }

long gridSteps(double value) { return std::lround(value / settingStep); }

constexpr int maxCeilingRounds = 6;
constexpr std::size_t maxPassesPerRound = 16;
// Secant steps of the trims (phase 2) and of the ceiling once the trims are at their lowest.
constexpr int maxTrimSteps = 6;
constexpr int maxQuietCeilingSteps = 4;
// Passes phase 3 may add, and its confirmations of a final setting.
constexpr std::size_t maxFrontierPasses = 24;
constexpr int maxConfirmations = 4;
// Lowest and highest slope (LU per dB of threshold) an estimate may take: keeps a step
// finite where two passes measure nearly the same.
constexpr double minSlope = 0.05, maxSlope = 4;
// The same for the trims at threshold 0 dB, where the law is linear but for the soft knee.
constexpr double minTrimSlope = 0.5, maxTrimSlope = 2;
// The search for the loudest threshold stops when its bracket is this narrow (dB).
constexpr double peakResolution = 0.1;
constexpr double golden = 0.381966011250105; // 2 - the golden ratio
// ... or when the loudness across the bracket agrees to within this (LU).
constexpr double flatness = 0.03;

// Every measurement of the search, by setting: a setting is rendered once at most.
class Passes {
public:
    Passes(const TargetPassFunction& pass, TargetResult& result) : pass(pass), result(result) {}

    // The measurement of a setting, from an earlier pass or a new one (recorded in the
    // result); nullopt when a pass failed and the search has to stop.
    std::optional<TargetPass> measure(const LimiterSetting& setting) {
        const Key k = key(setting);
        const auto found = known.find(k);
        if (found != known.end())
            return result.passes[found->second];
        const auto measured = pass(setting);
        if (!measured)
            return std::nullopt;
        known[k] = result.passes.size();
        result.passes.push_back({setting, *measured});
        return result.passes.back();
    }

    std::size_t count() const { return result.passes.size(); }
    const std::vector<TargetPass>& all() const { return result.passes; }

private:
    using Key = std::tuple<long, long, long>;
    static Key key(const LimiterSetting& s) { return {gridSteps(s.threshold), gridSteps(s.ceiling), gridSteps(s.trim)}; }

    const TargetPassFunction& pass;
    TargetResult& result;
    std::map<Key, std::size_t> known;
};

// The threshold search at one ceiling and trim. The plug-in's loudness over the threshold
// is unimodal: from 0 dB down it grows (more limiting, more make-up gain) up to a loudest
// threshold, below which the legacy law's make-up gain falls behind and the output gets
// quieter again. The answer is the crossing above the loudest threshold, where the least
// limiting reaches the target.
class Search {
public:
    Search(const TargetGoal& goal, Passes& passes, TargetResult& result) : goal(goal), passes(passes), result(result) {}

    // The threshold for the target at this ceiling and trim, from a first guess: the
    // verdict on loudness alone (reached, tooQuiet, tooLoud, silent or stopped) and the
    // pass closest to the target (the loudest one when the target is out of reach) in best.
    TargetVerdict threshold(double trim, double ceiling, double guess, TargetPass& best) {
        round = {};
        roundCeiling = ceiling;
        roundTrim = trim;
        const TargetVerdict verdict = search(thresholdOnGrid(guess));
        best = round.best;
        if (verdict == TargetVerdict::tooLoud)
            best = round.loudest;
        return verdict;
    }

private:
    struct Round {
        std::map<long, TargetPass> points; // by threshold in grid steps
        TargetPass best;                   // the pass closest to the target
        TargetPass loudest;
        bool any = false;
    };

    static long key(double threshold) { return gridSteps(threshold); }
    double error(double loudness) const { return loudness - goal.lufs; }
    bool close(double loudness) const { return std::abs(error(loudness)) <= searchAim; }

    // The loudness at a threshold (measured unless this round has it already); nullopt
    // when the search has to stop.
    std::optional<double> loudness(double threshold) {
        const auto found = round.points.find(key(threshold));
        if (found != round.points.end())
            return found->second.measured.integrated;
        if (round.points.size() >= maxPassesPerRound)
            return std::nullopt;
        const auto point = passes.measure({threshold, roundCeiling, roundTrim});
        if (!point)
            return std::nullopt;
        round.points[key(threshold)] = *point;
        const double measured = point->measured.integrated;
        if (!round.any || std::abs(error(measured)) < std::abs(error(round.best.measured.integrated)))
            round.best = *point;
        if (!round.any || measured > round.loudest.measured.integrated)
            round.loudest = *point;
        round.any = true;
        return measured;
    }

    void learnSlope(double t0, double v0, double t1, double v1) {
        if (t0 == t1)
            return;
        const double slope = (v1 - v0) / (t0 - t1);
        if (std::isfinite(slope) && slope > 0)
            result.slope = std::clamp(slope, minSlope, maxSlope);
    }

    TargetVerdict verdictOf(const TargetPass& best) const {
        if (std::abs(error(best.measured.integrated)) <= loudnessTolerance)
            return TargetVerdict::reached;
        return error(best.measured.integrated) < 0 ? TargetVerdict::tooLoud : TargetVerdict::tooQuiet;
    }

    // Ran out of passes or was stopped: stopped when a pass failed, else what the best says.
    TargetVerdict outOfPasses() const {
        return round.points.size() >= maxPassesPerRound ? verdictOf(round.best) : TargetVerdict::stopped;
    }

    TargetVerdict search(double t) {
        auto v = loudness(t);
        if (!v)
            return TargetVerdict::stopped;
        if (!std::isfinite(*v))
            return TargetVerdict::silent;
        if (close(*v))
            return TargetVerdict::reached;
        // loud: a threshold that reaches the target.
        double loud = t;
        bool haveLoud = *v >= goal.lufs;
        // Climb: down the threshold while the output grows louder, until it reaches the target.
        while (!haveLoud) {
            if (t <= thresholdLowest)
                return TargetVerdict::tooLoud;
            double next = thresholdOnGrid(t - (goal.lufs - *v) / result.slope * 1.2);
            if (next >= t)
                next = thresholdOnGrid(t - settingStep);
            const auto w = loudness(next);
            if (!w)
                return outOfPasses();
            if (close(*w))
                return TargetVerdict::reached;
            if (*w >= goal.lufs) {
                loud = next;
                haveLoud = true;
            } else if (*w > *v) {
                learnSlope(t, *v, next, *w);
                t = next;
                v = w;
            } else {
                // Quieter than above: the loudest threshold lies above next.
                const auto peak = climbPeak(next, t);
                if (!peak)
                    return outOfPasses();
                if (close(round.points[key(*peak)].measured.integrated))
                    return TargetVerdict::reached;
                if (round.points[key(*peak)].measured.integrated < goal.lufs)
                    return TargetVerdict::tooLoud;
                loud = *peak;
                haveLoud = true;
            }
        }
        // The nearest threshold above that is quieter than the target, else 0 dB.
        double quiet = thresholdHighest;
        bool haveQuiet = false;
        for (auto it = round.points.upper_bound(key(loud)); it != round.points.end() && !haveQuiet; ++it) {
            if (it->second.measured.integrated < goal.lufs) {
                quiet = it->second.setting.threshold;
                haveQuiet = true;
            }
        }
        if (!haveQuiet) {
            if (loud >= thresholdHighest)
                return verdictOf(round.best);
            const auto top = loudness(thresholdHighest);
            if (!top)
                return outOfPasses();
            if (*top >= goal.lufs)
                return close(*top) ? TargetVerdict::reached : verdictOf(round.points[key(thresholdHighest)]);
        }
        return narrow(loud, quiet);
    }

    // The loudest threshold, given low below high with loudness(low) <= loudness(high):
    // a golden-section search, which stops early at a threshold that reaches the target.
    // That threshold, or the loudest one found; nullopt when out of passes.
    std::optional<double> climbPeak(double low, double high) {
        double a = low, b = high;
        // A bracket (a, b, c) with b the loudest: c the nearest measured threshold above b
        // that is no louder, else 0 dB.
        std::optional<double> c;
        for (auto it = round.points.upper_bound(key(b)); it != round.points.end(); ++it) {
            if (it->second.measured.integrated <= round.points[key(b)].measured.integrated) {
                c = it->second.setting.threshold;
                break;
            }
        }
        if (!c) {
            c = thresholdHighest;
            // Louder at the top than at b: b lies below the peak; halve towards the top.
            while (true) {
                const auto top = loudness(*c);
                const auto middle = loudness(b);
                if (!top || !middle)
                    return std::nullopt;
                if (*top >= goal.lufs)
                    return *c;
                if (*middle >= *top || *c - b <= settingStep * 1.5)
                    break;
                a = b;
                b = thresholdOnGrid((b + *c) / 2);
                const auto probe = loudness(b);
                if (!probe)
                    return std::nullopt;
                if (*probe >= goal.lufs)
                    return b;
            }
        }
        while (*c - a > peakResolution && !flatTop(a, b, *c)) {
            const bool upper = *c - b > b - a;
            const double x = thresholdOnGrid(upper ? b + golden * (*c - b) : b - golden * (b - a));
            if (x == b || x <= a || x >= *c)
                break;
            const auto vx = loudness(x);
            const auto vb = loudness(b);
            if (!vx || !vb)
                return std::nullopt;
            if (*vx >= goal.lufs)
                return x;
            if (*vx > *vb) {
                (upper ? a : *c) = b;
                b = x;
            } else {
                (upper ? *c : a) = x;
            }
        }
        return b;
    }

    // Whether the loudness at the bracket's three thresholds agrees to within flatness: the
    // top is found as well as the target needs it.
    bool flatTop(double a, double b, double c) {
        const double top = round.points[key(b)].measured.integrated;
        return std::abs(round.points[key(a)].measured.integrated - top) <= flatness &&
               std::abs(round.points[key(c)].measured.integrated - top) <= flatness;
    }

    // Regula falsi between a threshold that reaches the target (loud) and one above it that
    // does not (quiet), the end kept twice in a row weighted down (Illinois), on the grid.
    TargetVerdict narrow(double loud, double quiet) {
        double loudWeight = 1, quietWeight = 1;
        int lastSide = 0;
        while (quiet - loud > settingStep * 1.5) {
            const double el = error(round.points[key(loud)].measured.integrated) * loudWeight;
            const double eq = error(round.points[key(quiet)].measured.integrated) * quietWeight;
            double next = thresholdOnGrid(loud + (quiet - loud) * el / (el - eq));
            if (next <= loud || next >= quiet)
                next = thresholdOnGrid((loud + quiet) / 2);
            if (next <= loud || next >= quiet)
                break;
            const auto v = loudness(next);
            if (!v)
                return outOfPasses();
            if (close(*v))
                return TargetVerdict::reached;
            if (*v >= goal.lufs) {
                learnSlope(next, *v, quiet, round.points[key(quiet)].measured.integrated);
                loud = next;
                loudWeight = 1;
                if (lastSide > 0)
                    quietWeight *= 0.5;
                lastSide = 1;
            } else {
                learnSlope(loud, round.points[key(loud)].measured.integrated, next, *v);
                quiet = next;
                quietWeight = 1;
                if (lastSide < 0)
                    loudWeight *= 0.5;
                lastSide = -1;
            }
        }
        return verdictOf(round.best); // the grid allows nothing in between: best is the nearer end
    }

    const TargetGoal& goal;
    Passes& passes;
    TargetResult& result;
    Round round;
    double roundCeiling = 0;
    double roundTrim = 0;
};

// Phase 1 at one trim: the threshold search at a ceiling starting at `ceiling`, lowered
// while the target is reached with a true peak above the maximum. Ends reached with the
// true peak at or below the maximum, tooLoud or tooQuiet (whatever the true peak), silent,
// stopped, or peakOutOfReach when the ceiling ran out before the true peak came down.
TargetVerdict ceilingRounds(Search& search, const TargetGoal& goal, double trim, double ceiling, double guess,
                            TargetPass& best) {
    // The true peak of the answer at each ceiling tried: how it follows the ceiling.
    std::optional<std::pair<double, double>> previous;
    for (int round = 0; round < maxCeilingRounds; ++round) {
        const TargetVerdict loudness = search.threshold(trim, ceiling, guess, best);
        if (loudness != TargetVerdict::reached)
            return loudness;
        const double peak = best.measured.truePeak;
        if (peak <= goal.truePeakMax)
            return loudness;
        if (ceiling <= ceilingLowest)
            break;
        // Down by the excess (plus a margin), scaled by how the true peak followed the
        // ceiling so far: with harder limiting the overshoot grows, so one dB of ceiling
        // takes less than one dB off the true peak.
        double follow = 1;
        if (previous && previous->first != ceiling)
            follow = std::clamp((previous->second - peak) / (previous->first - ceiling), 0.3, 1.0);
        previous = {ceiling, peak};
        const double wanted = ceiling - (peak - goal.truePeakMax + peakMargin) / follow;
        const double lowered = std::min(onGrid(wanted, ceilingLowest, ceilingHighest, true), ceiling - settingStep);
        guess = best.setting.threshold - (ceiling - lowered);
        ceiling = std::max(lowered, ceilingLowest);
    }
    return TargetVerdict::peakOutOfReach;
}

// Phase 3 at one trim: the loudest setting whose true peak stays at or below the maximum,
// or the least limiting one that reaches the target. The ceiling scales the whole output,
// so a pass at threshold t and ceiling c measuring loudness v and true peak p says that at
// t the ceiling c + (maximum - p), at most 0 dB, is the highest the true peak allows, and
// gives v + (maximum - p) there (in SOFT mode the ceiling also moves the main stage's
// drive a little: every final setting is confirmed by a pass of its own).
class Frontier {
public:
    Frontier(const TargetGoal& goal, Passes& passes, double trim) : goal(goal), passes(passes), trim(trim) {}

    // Runs the phase; false when a pass failed.
    bool run() {
        budgetEnd = passes.count() + maxFrontierPasses;
        collect();
        if (points.empty())
            return true;
        if (!reachable() && !climb())
            return false;
        return reachable() ? reach() : confirmLoudest();
    }

private:
    struct Point {
        double threshold;
        double loudness; // at ceiling 0 dB
        double peak;     // at ceiling 0 dB
    };

    // The highest ceiling the true peak allows at a point, on the grid.
    double allowedCeiling(const Point& p) const {
        return onGrid(goal.truePeakMax - p.peak, ceilingLowest, ceilingHighest, true);
    }
    // The loudest the point gets with the true peak at or below the maximum.
    double loudest(const Point& p) const { return p.loudness + std::min(0.0, goal.truePeakMax - p.peak); }
    bool reaches(const Point& p) const { return loudest(p) >= goal.lufs - searchAim; }
    bool budgetLeft() const { return passes.count() < budgetEnd; }

    void add(const TargetPass& pass) {
        const LimiterSetting applied = pass.applied();
        points[gridSteps(pass.setting.threshold)] = {pass.setting.threshold,
                                                     pass.measured.integrated - applied.ceiling,
                                                     pass.measured.truePeak - applied.ceiling};
    }
    void collect() {
        for (const TargetPass& pass : passes.all()) {
            if (gridSteps(pass.setting.trim) == gridSteps(trim) && std::isfinite(pass.measured.integrated))
                add(pass);
        }
    }
    bool reachable() const {
        return std::any_of(points.begin(), points.end(), [&](const auto& entry) { return reaches(entry.second); });
    }
    const Point& nearest(double threshold) const {
        auto at = points.lower_bound(gridSteps(threshold));
        if (at == points.end())
            return std::prev(at)->second;
        if (at != points.begin() && threshold - std::prev(at)->second.threshold < at->second.threshold - threshold)
            return std::prev(at)->second;
        return at->second;
    }

    // A pass at a threshold, with the ceiling its nearest point predicts: the highest the
    // true peak allows, and for the target no higher than what gives the target loudness.
    std::optional<Point> probe(double threshold, bool forTarget) {
        const Point& near = nearest(threshold);
        double ceiling = allowedCeiling(near);
        if (forTarget)
            ceiling = std::min(ceiling, onGrid(goal.lufs - near.loudness, ceilingLowest, ceilingHighest));
        return probeAt(threshold, ceiling);
    }
    std::optional<Point> probeAt(double threshold, double ceiling) {
        const auto pass = passes.measure({threshold, ceiling, trim});
        if (!pass)
            return std::nullopt;
        add(*pass);
        return points[gridSteps(threshold)];
    }

    // Golden-section search for the loudest threshold, stopping at one that reaches the
    // target. False when a pass failed.
    bool climb() {
        auto best = std::max_element(points.begin(), points.end(),
                                     [&](const auto& a, const auto& b) { return loudest(a.second) < loudest(b.second); });
        double b = best->second.threshold;
        const auto below = points.find(gridSteps(b));
        double a = below == points.begin() ? thresholdLowest : std::prev(below)->second.threshold;
        double c = std::next(below) == points.end() ? thresholdHighest : std::next(below)->second.threshold;
        while (c - a > peakResolution && budgetLeft()) {
            if (flat(a, b, c))
                break;
            const bool upper = c - b > b - a;
            const double x = thresholdOnGrid(upper ? b + golden * (c - b) : b - golden * (b - a));
            if (x == b || x <= a || x >= c)
                break;
            const auto point = probe(x, false);
            if (!point)
                return false;
            if (reaches(*point))
                break;
            if (loudest(*point) > loudest(points[gridSteps(b)])) {
                (upper ? a : c) = b;
                b = x;
            } else {
                (upper ? c : a) = x;
            }
        }
        return true;
    }
    bool flat(double a, double b, double c) const {
        const auto at = [&](double t) { return points.find(gridSteps(t)); };
        if (at(a) == points.end() || at(c) == points.end())
            return false;
        const double top = loudest(at(b)->second);
        return std::abs(loudest(at(a)->second) - top) <= flatness && std::abs(loudest(at(c)->second) - top) <= flatness;
    }

    // The highest threshold that reaches the target in full (a threshold that reaches it
    // only within searchAim leaves no room for the last pass), bisected out between the
    // highest that does and the next one above that does not, then its ceiling set for the
    // target. Where none reaches it in full, the loudest threshold.
    bool reach() {
        const auto full = [&](const Point& p) { return loudest(p) >= goal.lufs; };
        const auto best = std::max_element(points.begin(), points.end(), [&](const auto& a, const auto& b) {
            return loudest(a.second) < loudest(b.second);
        });
        double low = best->second.threshold;
        double high = thresholdHighest;
        bool highKnown = false;
        if (full(best->second)) {
            for (auto it = points.rbegin(); it != points.rend(); ++it) {
                if (full(it->second)) {
                    low = it->second.threshold;
                    break;
                }
                high = it->second.threshold;
                highKnown = true;
            }
            if (!highKnown && low < thresholdHighest && budgetLeft()) {
                const auto top = probe(thresholdHighest, true);
                if (!top)
                    return false;
                if (full(*top))
                    low = thresholdHighest;
            }
        } else {
            high = low;
        }
        while (high - low > peakResolution && budgetLeft()) {
            const double middle = thresholdOnGrid((low + high) / 2);
            if (middle <= low || middle >= high)
                break;
            const auto point = probe(middle, true);
            if (!point)
                return false;
            (full(*point) ? low : high) = middle;
        }
        // The ceiling for the target at that threshold, within what the true peak allows.
        for (int confirm = 0; confirm < maxConfirmations; ++confirm) {
            const Point& point = points[gridSteps(low)];
            const double ceiling = std::min(allowedCeiling(point),
                                            onGrid(goal.lufs - point.loudness, ceilingLowest, ceilingHighest));
            const auto pass = passes.measure({low, ceiling, trim});
            if (!pass)
                return false;
            add(*pass);
            if (std::abs(pass->measured.integrated - goal.lufs) <= searchAim &&
                pass->measured.truePeak <= goal.truePeakMax)
                break;
        }
        return true;
    }

    // The loudest threshold found, at the highest ceiling its true peak allows: lowered by
    // the excess and the margin where the pass there measures a true peak above the
    // maximum, raised by the room where it measures one below (where the ceiling also
    // moves the drive, SOFT mode, the scaling is not exact).
    bool confirmLoudest() {
        auto best = std::max_element(points.begin(), points.end(),
                                     [&](const auto& a, const auto& b) { return loudest(a.second) < loudest(b.second); });
        const double threshold = best->second.threshold;
        double ceiling = allowedCeiling(best->second);
        std::optional<std::pair<double, double>> previous; // ceiling, true peak
        for (int confirm = 0; confirm < maxConfirmations; ++confirm) {
            const auto pass = passes.measure({threshold, ceiling, trim});
            if (!pass)
                return false;
            // The ceiling as the plug-in took it (on its 0.01 dB steps).
            ceiling = pass->applied().ceiling;
            const double peak = pass->measured.truePeak;
            // How the true peak followed the ceiling between the last two passes.
            double follow = 1;
            if (previous && previous->first != ceiling)
                follow = std::clamp((previous->second - peak) / (previous->first - ceiling), 0.5, 2.0);
            previous = {ceiling, peak};
            const double excess = peak - goal.truePeakMax;
            // Within two steps below the maximum: not worth a pass more.
            if (excess <= 0 && excess > -2 * settingStep)
                break;
            double next = excess > 0 ? std::min(onGrid(ceiling - (excess + peakMargin) / follow, ceilingLowest,
                                                       ceilingHighest, true),
                                                ceiling - settingStep)
                                     : onGrid(ceiling - excess / follow, ceilingLowest, ceilingHighest, true);
            next = std::max(next, ceilingLowest);
            if (next == ceiling)
                break;
            ceiling = next;
        }
        return true;
    }

    const TargetGoal& goal;
    Passes& passes;
    double trim;
    std::map<long, Point> points; // by threshold in grid steps, at this trim
    std::size_t budgetEnd = 0;
};

// Phase 2: the trims down until the output at threshold 0 dB is no louder than the target
// (the ceiling as well once they are at their lowest), then phase 1 (and 3 where needed)
// at those trims. `ceiling` is the ceiling of the pass at threshold 0 dB that was louder
// than the target.
TargetVerdict quieter(Search& search, Passes& passes, const TargetGoal& goal, double ceiling, TargetPass& best) {
    double trim = 0;
    auto at = passes.measure({thresholdHighest, ceiling, trim});
    if (!at)
        return TargetVerdict::stopped;
    std::optional<std::pair<double, double>> previous; // trim, loudness
    for (int step = 0; step < maxTrimSteps; ++step) {
        const double error = at->measured.integrated - goal.lufs;
        if (std::abs(error) <= searchAim)
            break;
        double slope = 1;
        if (previous && previous->first != trim)
            slope = std::clamp((previous->second - at->measured.integrated) / (previous->first - trim), minTrimSlope,
                               maxTrimSlope);
        const double next = trimOnGrid(trim - error / slope);
        if (next == trim)
            break;
        previous = {trim, at->measured.integrated};
        trim = next;
        at = passes.measure({thresholdHighest, ceiling, trim});
        if (!at)
            return TargetVerdict::stopped;
    }
    // Louder than the target even with the trims at their lowest: the ceiling follows.
    for (int step = 0; step < maxQuietCeilingSteps && at->measured.integrated > goal.lufs + searchAim; ++step) {
        const double next = onGrid(ceiling - (at->measured.integrated - goal.lufs), ceilingLowest, ceilingHighest);
        if (next == ceiling)
            break;
        ceiling = next;
        at = passes.measure({thresholdHighest, ceiling, trim});
        if (!at)
            return TargetVerdict::stopped;
    }
    if (at->measured.integrated > goal.lufs + searchAim) {
        best = *at;
        return TargetVerdict::tooQuiet;
    }
    const TargetVerdict verdict = ceilingRounds(search, goal, trim, ceiling, thresholdHighest, best);
    if (verdict == TargetVerdict::tooLoud || verdict == TargetVerdict::peakOutOfReach) {
        if (!Frontier(goal, passes, trim).run())
            return TargetVerdict::stopped;
    }
    return verdict;
}

// Where no pass so far keeps the true peak at or below the maximum (an input far over
// full scale for a low maximum): at threshold 0 dB and the lowest ceiling, where the true
// peak follows the trims dB for dB, the trims down by the excess (secant steps) until the
// true peak comes down. False when a pass failed.
bool peakByTrims(Passes& passes, const TargetGoal& goal) {
    if (passes.all().empty() || std::any_of(passes.all().begin(), passes.all().end(), [&](const TargetPass& pass) {
            return pass.measured.truePeak <= goal.truePeakMax;
        }))
        return true;
    LimiterSetting setting{thresholdHighest, ceilingLowest, trimHighest};
    auto at = passes.measure(setting);
    std::optional<std::pair<double, double>> previous; // trim, true peak
    for (int step = 0; at && step < maxTrimSteps && at->measured.truePeak > goal.truePeakMax; ++step) {
        double slope = 1;
        if (previous && previous->first != setting.trim)
            slope = std::clamp((previous->second - at->measured.truePeak) / (previous->first - setting.trim), 0.3, 2.0);
        const double excess = at->measured.truePeak - goal.truePeakMax + peakMargin;
        const double trim = std::max(std::min(onGrid(setting.trim - excess / slope, trimLowest, trimHighest, true),
                                              setting.trim - settingStep),
                                     trimLowest);
        if (trim == setting.trim)
            break;
        previous = {setting.trim, at->measured.truePeak};
        setting.trim = trim;
        at = passes.measure(setting);
    }
    return at.has_value();
}

// What the search settles on when phases 1 to 3 end without a pass that reached the
// target: of the passes whose true peak stays at or below the maximum, the one closest to
// the target in loudness (the loudest, or the quietest, there is); with none, the one with
// the lowest true peak.
void settle(const TargetGoal& goal, TargetResult& result) {
    const TargetPass* chosen = nullptr;
    for (const TargetPass& pass : result.passes) {
        if (pass.measured.truePeak > goal.truePeakMax || !std::isfinite(pass.measured.integrated))
            continue;
        if (!chosen || std::abs(pass.measured.integrated - goal.lufs) < std::abs(chosen->measured.integrated - goal.lufs))
            chosen = &pass;
    }
    if (!chosen) {
        for (const TargetPass& pass : result.passes) {
            if (!chosen || pass.measured.truePeak < chosen->measured.truePeak)
                chosen = &pass;
        }
        result.verdict = TargetVerdict::peakOutOfReach;
    } else {
        const double error = chosen->measured.integrated - goal.lufs;
        result.verdict = std::abs(error) <= loudnessTolerance ? TargetVerdict::reached
                         : error < 0                          ? TargetVerdict::tooLoud
                                                              : TargetVerdict::tooQuiet;
    }
    if (chosen) {
        result.setting = chosen->setting;
        result.measured = chosen->measured;
    }
}

} // namespace

bool meetsGoal(const TargetGoal& goal, const Measurement& measured) {
    return std::abs(measured.integrated - goal.lufs) <= loudnessTolerance && measured.truePeak <= goal.truePeakMax;
}

TargetResult searchTarget(const TargetGoal& goal, double inputLufs, const TargetPassFunction& pass) {
    TargetResult result;
    Passes passes(pass, result);
    Search search(goal, passes, result);
    const double ceiling = onGrid(goal.truePeakMax, ceilingLowest, ceilingHighest, true);
    const double guess = std::isfinite(inputLufs) ? -(goal.lufs - inputLufs) : -10.0;
    TargetPass best;
    TargetVerdict verdict = ceilingRounds(search, goal, trimHighest, ceiling, guess, best);
    switch (verdict) {
    case TargetVerdict::stopped:
    case TargetVerdict::silent:
        result.verdict = verdict;
        result.setting = best.setting;
        result.measured = best.measured;
        return result;
    case TargetVerdict::reached: break;
    case TargetVerdict::tooQuiet: verdict = quieter(search, passes, goal, best.setting.ceiling, best); break;
    case TargetVerdict::tooLoud:
    case TargetVerdict::peakOutOfReach:
        if (!Frontier(goal, passes, trimHighest).run())
            verdict = TargetVerdict::stopped;
        break;
    }
    if (verdict == TargetVerdict::stopped) {
        result.verdict = verdict;
        return result;
    }
    // Reached by phase 1 (at some trim): that pass. Otherwise the best pass of all.
    if (verdict == TargetVerdict::reached && meetsGoal(goal, best.measured)) {
        result.verdict = verdict;
        result.setting = best.setting;
        result.measured = best.measured;
        return result;
    }
    if (!peakByTrims(passes, goal)) {
        result.verdict = TargetVerdict::stopped;
        return result;
    }
    settle(goal, result);
    return result;
}

LimiterSetting correctSetting(const TargetGoal& goal, const LimiterSetting& setting, const Measurement& measured,
                              double slope) {
    LimiterSetting corrected = setting;
    if (measured.truePeak > goal.truePeakMax) {
        const double lowered =
            onGrid(setting.ceiling - (measured.truePeak - goal.truePeakMax + peakMargin), ceilingLowest, ceilingHighest, true);
        corrected.threshold -= setting.ceiling - lowered;
        corrected.ceiling = lowered;
    }
    const double error = measured.integrated - goal.lufs;
    if (std::isfinite(error) && std::abs(error) > searchAim) {
        if (corrected.trim < trimHighest || corrected.threshold >= thresholdHighest) {
            // The trims move the loudness dB for dB at threshold 0 dB; what they cannot
            // take (above 0 dB) goes to the threshold.
            const double trim = trimOnGrid(corrected.trim - error);
            const double rest = error - (corrected.trim - trim);
            corrected.trim = trim;
            if (std::abs(rest) > searchAim)
                corrected.threshold += rest / std::clamp(slope, minSlope, maxSlope);
        } else {
            corrected.threshold += error / std::clamp(slope, minSlope, maxSlope);
        }
    }
    corrected.threshold = thresholdOnGrid(corrected.threshold);
    return corrected;
}

ExcerptPlan planExcerpts(const std::vector<double>& windowLufs, std::int64_t totalFrames, double inputLufs,
                         int sampleRate) {
    ExcerptPlan plan;
    const auto window = static_cast<std::int64_t>(std::llround(excerptSeconds * sampleRate));
    const auto preroll = static_cast<std::int64_t>(std::llround(excerptPrerollSeconds * sampleRate));
    if (static_cast<double>(totalFrames) <= wholeFileSearchSeconds * sampleRate || !std::isfinite(inputLufs))
        return plan;
    std::vector<std::size_t> counted;
    for (std::size_t i = 0; i < windowLufs.size(); ++i) {
        if (std::isfinite(windowLufs[i]) && windowLufs[i] >= inputLufs - 10)
            counted.push_back(i);
    }
    if (counted.empty())
        return plan;
    std::vector<std::size_t> chosen;
    if (counted.size() <= maxExcerpts) {
        chosen = counted;
    } else {
        for (std::size_t k = 0; k < maxExcerpts; ++k)
            chosen.push_back(counted[(2 * k + 1) * counted.size() / (2 * maxExcerpts)]);
    }
    plan.wholeFile = false;
    for (const std::size_t i : chosen) {
        Excerpt excerpt;
        excerpt.from = static_cast<std::int64_t>(i) * window;
        excerpt.frames = std::min(window, totalFrames - excerpt.from);
        excerpt.preroll = std::min(preroll, excerpt.from);
        plan.excerpts.push_back(excerpt);
    }
    return plan;
}

} // namespace norvikrender
