// A separable Lanczos-3 resample: each output pixel's centre is mapped into the source
// at the placement's scale, weighted over three lobes of the kernel (widened by the
// reduction when shrinking), source pixels beyond an edge taken as the edge's own. The
// rows are filtered across as they are read and kept only while an output row still
// needs them.
#include "resample.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace splashconv {

namespace {

constexpr double kLobes = 3;

double Lanczos(double t) {
    t = std::fabs(t);
    if (t < 1e-12) return 1;
    if (t >= kLobes) return 0;
    const double x = M_PI * t;
    return kLobes * std::sin(x) * std::sin(x / kLobes) / (x * x);
}

// The source pixels one output pixel reads and their weights, which sum to 1.
struct Taps {
    int first = 0;
    std::vector<float> weights;
};

// The taps of every output pixel along one axis: output pixel i's centre lies at
// `offset + (i + 0.5) / scale` in source coordinates (pixel j spans j to j + 1).
std::vector<Taps> AxisTaps(int outSize, int inSize, double scale, double offset) {
    std::vector<Taps> taps(static_cast<size_t>(outSize));
    const double reach = std::min(scale, 1.0), support = kLobes / reach;
    for (int i = 0; i < outSize; ++i) {
        const double centre = offset + (i + 0.5) / scale;
        const int from = static_cast<int>(std::ceil(centre - 0.5 - support));
        const int to = static_cast<int>(std::floor(centre - 0.5 + support));
        const int first = std::clamp(from, 0, inSize - 1), last = std::clamp(to, 0, inSize - 1);
        Taps &t = taps[static_cast<size_t>(i)];
        t.first = first;
        std::vector<double> sum(static_cast<size_t>(last - first + 1), 0.0);
        double total = 0;
        for (int j = from; j <= to; ++j) {
            const double w = Lanczos((j + 0.5 - centre) * reach);
            sum[static_cast<size_t>(std::clamp(j, 0, inSize - 1) - first)] += w;
            total += w;
        }
        if (total == 0) total = 1;
        for (double w : sum) t.weights.push_back(static_cast<float>(w / total));
    }
    return taps;
}

// How much of each output pixel along one axis the source covers: it spans `from` to
// `to` in output coordinates.
std::vector<float> AxisCover(int outSize, double from, double to) {
    std::vector<float> cover(static_cast<size_t>(outSize));
    for (int i = 0; i < outSize; ++i)
        cover[static_cast<size_t>(i)] =
            static_cast<float>(std::clamp(std::min(i + 1.0, to) - std::max(i + 0.0, from), 0.0, 1.0));
    return cover;
}

}  // namespace

bool Resample(RowSource &source, const Placement &placement, const std::function<void(int, const float *)> &row,
              std::string *error) {
    const int w = source.Width(), h = source.Height();
    const int width = placement.width, height = placement.height;
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0) {
        *error = "nothing to resample";
        return false;
    }
    // The frame: the part of the source scaled onto the output.
    const double shape = placement.uniform ? static_cast<double>(width) / height : placement.shape;
    const bool wider = static_cast<double>(w) / h > shape;
    const bool byHeight = placement.fit == Fit::Crop ? wider : !wider;
    const double frameWidth = byHeight ? h * shape : w, frameHeight = byHeight ? h : w / shape;
    double scaleX = width / frameWidth, scaleY = height / frameHeight;
    if (placement.uniform)
        scaleX = scaleY = byHeight ? static_cast<double>(height) / h : static_cast<double>(width) / w;
    // Centred: the frame's middle is the source's middle.
    const double offsetX = (w - width / scaleX) / 2, offsetY = (h - height / scaleY) / 2;
    const std::vector<Taps> across = AxisTaps(width, w, scaleX, offsetX), down = AxisTaps(height, h, scaleY, offsetY);
    const std::vector<float> coverX = AxisCover(width, -offsetX * scaleX, (w - offsetX) * scaleX);
    const std::vector<float> coverY = AxisCover(height, -offsetY * scaleY, (h - offsetY) * scaleY);

    std::vector<float> in(static_cast<size_t>(w) * 4), out(static_cast<size_t>(width) * 4);
    std::deque<std::vector<float>> rows;  // filtered across, from source row `firstRow` on
    int firstRow = 0;
    {
        for (int y = 0; y < height; ++y) {
            const Taps &t = down[static_cast<size_t>(y)];
            const int last = t.first + static_cast<int>(t.weights.size()) - 1;
            while (!rows.empty() && firstRow < t.first) rows.pop_front(), ++firstRow;
            if (rows.empty()) firstRow = t.first;
            while (firstRow + static_cast<int>(rows.size()) <= last) {
                const int r = firstRow + static_cast<int>(rows.size());
                if (!source.Row(r, in.data(), error)) return false;
                std::vector<float> filtered(static_cast<size_t>(width) * 4, 0.0f);
                for (int x = 0; x < width; ++x) {
                    const Taps &tx = across[static_cast<size_t>(x)];
                    float sum[4] = {0, 0, 0, 0};
                    const float *from = &in[static_cast<size_t>(tx.first) * 4];
                    for (size_t k = 0; k < tx.weights.size(); ++k)
                        for (int c = 0; c < 4; ++c) sum[c] += tx.weights[k] * from[k * 4 + c];
                    std::copy(sum, sum + 4, &filtered[static_cast<size_t>(x) * 4]);
                }
                rows.push_back(std::move(filtered));
            }
            std::fill(out.begin(), out.end(), 0.0f);
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const float weight = t.weights[k];
                const std::vector<float> &from = rows[static_cast<size_t>(t.first - firstRow) + k];
                for (size_t i = 0; i < out.size(); ++i) out[i] += weight * from[i];
            }
            // The kernel's lobes overshoot: alpha to 0..1, colour to 0..alpha, then the
            // part of the pixel the source covers.
            for (int x = 0; x < width; ++x) {
                float *q = &out[static_cast<size_t>(x) * 4];
                const float cover = coverX[static_cast<size_t>(x)] * coverY[static_cast<size_t>(y)];
                const float a = std::clamp(q[3], 0.0f, 1.0f);
                for (int c = 0; c < 3; ++c) q[c] = std::clamp(q[c], 0.0f, a) * cover;
                q[3] = a * cover;
            }
            row(y, out.data());
        }
    }
    return true;
}

}  // namespace splashconv
