#pragma once

#include <QString>

#include <optional>

namespace rc {

// A playback time: "%02d:%02d" below an hour, "%d:%02d:%02d" from an hour
// on; "00:00" for a value that is not finite or is negative (or too large
// for whole seconds).
QString formatTime(double seconds);

// Whether a player stands at the end of its item: duration finite and above
// 0, time finite and at least duration - max(2 % of it, 0.05 s).
bool isAtEnd(double currentSeconds, double durationSeconds);

// The metadata sections' own formats (printf-style, not localized).
// Durations: minutes of the short form and hours of the long form unpadded.
QString formatDuration(double seconds);
QString formatBitRate(qint64 bitsPerSecond);
QString formatSampleRate(qint64 hertz);
// "mono" and "stereo" are catalog keys, looked up.
QString channelDescription(qint64 channels);
std::optional<QString> exposureSummary(std::optional<qint64> iso, std::optional<double> fNumber,
                                       std::optional<double> exposureSeconds);
std::optional<QString> cameraDescription(const std::optional<QString> &make, const std::optional<QString> &model);
QString coordinateText(double latitude, double longitude);
// Whether a camera make is Apple: the whole text, letter case ignored.
bool isAppleMake(const std::optional<QString> &make);

// The mute button's symbol for a volume and mute state.
QString speakerSymbol(float volume, bool muted);

// The HUD's volume and mute state, carried from player to player.
struct VolumeState {
    float volume = 1.0f;
    bool muted = false;
    float preMuteVolume = 1.0f;

    void toggleMute();
    // The slider moved: unmutes at the new value.
    void setFromSlider(float value);
    // What a player is given.
    float playerVolume() const { return muted ? 0.0f : volume; }
    // A player's volume seen on a tick; taken over when it moved by more
    // than 0.01.
    void syncFromPlayer(float playerVolume);
};

} // namespace rc
