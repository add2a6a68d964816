#pragma once

// The audio engine: its session of players on the output device, and the transport that drives them.
// Any thread but the audio thread may call these functions, at any time. They keep no reference to a
// score that they are given, and throw AudioErr::NoOutput without a session unless they say otherwise.

#include "audio/callbacks.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace scoreio {
class Score;
struct Mixer;
} // namespace scoreio

namespace audio {

class PlayerBase;
class SoundBank;
class Sync;

// The engine and the choice of device need no session.

// Closes whatever is open, then loads the bank and the count-in score (none for an empty path).
void init(const std::string& soundBankPath, const std::string& countInPath);
void close();
bool inited();
// Null until init. The bank lives for as long as anyone holds it.
std::shared_ptr<const SoundBank> getSoundBank();

std::vector<std::string> getDeviceList();
// Chooses the device of the next session. A name that is not listed chooses the system's default.
void setDevice(const std::string& name);
std::string getDevice();

// Replaces the session by one that plays the recording (none for an empty path) and the score
// (none for null). A score without a map follows its own tempo marks.
void initSession(const std::string& audioPath, scoreio::Score* score, std::shared_ptr<const Sync> sync);

// These do nothing, or answer 0, without a session.
void closeSession();
bool sessionInited();
int getSampleRate();
// Seconds per column of the analysis tiles.
float getWaveformResolution();
// Leaves the output open and silent, and forgets the score and the map.
void removeAllPlayers();
void initCountInSession();
void closeCountInSession();
// The keys are kept for later sessions. Given the score, a running metronome changes too.
void setMetronomeKeys(int16_t accentKey, int16_t beatKey, scoreio::Score* score);
void pauseAll();

// Each answers the id of the new player.
uint32_t addPlayer(const std::string& audioPath);
uint32_t addSynth(scoreio::Score& score);
uint32_t addMetronome(scoreio::Score& score);

void setSync(std::shared_ptr<const Sync> sync);
void mix(const scoreio::Mixer& mixer);

// Null removes the callback, and needs no session.
void setDeviceChangeCallback(DeviceChangeCallback callback);
void setPlaybackTimeCallback(PlaybackTimeCallback callback);

// The transport of the whole session; a call reaches every player between the same two blocks. Times are
// seconds. A time that is not finite or a speed out of range throws std::invalid_argument and changes
// nothing.
void playAll(bool withCountIn);
void seekAll(double time);
// Plays from `time` without reporting the playback time, until finishTest.
void test(double time);
void finishTest(double time);
void setSpeedAll(double speed);
// An end of 0 switches the loop off.
void setLoopAll(double start, double end);
// 0 repeats without end.
void setLoopTimesAll(int times);
double getPlaybackTime();
double getTotalTime();
// Slightly negative just before a bar line.
double getPosTicksFromBarStart();

// The transport of one player. These throw AudioErr::PID when no player has the id.
void play(uint32_t id);
// Does nothing without a session.
void pause(uint32_t id);
void seek(double time, uint32_t id);
void setSpeed(double speed, uint32_t id);
void setLoop(double start, double end, uint32_t id);
void setLoopTimes(int times, uint32_t id);

// Null when no player has the id. The audio thread goes on using the player, so only what never changes
// (id, type, sample rate) may be read from it.
std::shared_ptr<const PlayerBase> playerWithId(uint32_t id);
// These answer -1, or do nothing, when no player has the id.
double getTotalTime(uint32_t id);
double getPlaybackTime(uint32_t id);
void removePlayer(uint32_t id);

// The length of an audio file in seconds, or 0 when it cannot be read. Needs no session.
double getTotalTime(const std::string& audioPath);
// Needs no session.
int detectSampleRate(const std::string& audioPath);

} // namespace audio
