#include "onvif/live_play.h"
#include "onvif/rtsp_source.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace vexlo::onvif;

// A pair with the characters that end a user, a password or a host in a URI
// still reaches the camera whole, and a camera's own user information gives
// way to it.
TEST(LivePlayStream, PairsAreWrittenIntoTheAddressPercentEncoded)
{
    EXPECT_EQ(withUserInfo("rtsp://cam:secret@127.0.0.5:8554/main?x=1", "ad:min", "p@ss/w rd%"),
              "rtsp://ad%3Amin:p%40ss%2Fw%20rd%25@127.0.0.5:8554/main?x=1");
    EXPECT_EQ(withUserInfo("rtsp://127.0.0.5/sub", "", ""), "rtsp://127.0.0.5/sub");
    EXPECT_EQ(withUserInfo("rtsp://127.0.0.5:554?at=a@b", "u", "p"),
              "rtsp://u:p@127.0.0.5:554?at=a@b");
    EXPECT_FALSE(withUserInfo("http://127.0.0.5/sub", "admin", ""));
}

TEST(LivePlayStream, KeyFramesAreToldByTheirIdrSlice)
{
    const std::vector<std::uint8_t> key{0, 0, 0, 1, 0x67, 1, 0, 0, 1, 0x68, 2, 0, 0, 1, 0x65, 3};
    const std::vector<std::uint8_t> delta{0, 0, 0, 1, 0x41, 9, 0x65};
    EXPECT_TRUE(hasNalType(key, 5));
    EXPECT_TRUE(hasNalType(key, 7));
    EXPECT_FALSE(hasNalType(delta, 5)) << "a 0x65 byte inside a slice is not a start";
    EXPECT_FALSE(hasNalType({0, 0, 1}, 5));
}

// The header as the player reads it: the flags, the video block with the
// serial cut to leave a NUL, the audio block only with sound.
TEST(LivePlayStream, HeaderBlockHasTheHomeProtocolsLayout)
{
    RtspStreamInfo info;
    info.width = 1920;
    info.height = 1080;
    info.framesPerSecond = 25;
    const auto silent = liveHeaderBlock(info, std::string(40, 'S') + "\x01");
    std::uint16_t videoFlag = 0;
    std::uint16_t audioFlag = 1;
    std::memcpy(&videoFlag, silent.data() + SDK_HEADER_VIDEO_FLAG_OFFSET, 2);
    std::memcpy(&audioFlag, silent.data() + SDK_HEADER_AUDIO_FLAG_OFFSET, 2);
    EXPECT_EQ(videoFlag, 1);
    EXPECT_EQ(audioFlag, 0);
    const std::uint8_t* video = silent.data() + SDK_HEADER_VIDEO_BLOCK_OFFSET;
    EXPECT_EQ(std::memcmp(video, "H264", 4), 0);
    EXPECT_EQ(video[4] | video[5] << 8, 1920);
    EXPECT_EQ(video[8] | video[9] << 8, 1080);
    EXPECT_EQ(video[12], 25);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(video + 16)), std::string(31, 'S'));
    EXPECT_EQ(silent[SDK_HEADER_AUDIO_BLOCK_OFFSET], 0);

    info.audio = true;
    info.audioSampleRate = 8000;
    info.audioChannels = 1;
    const auto withSound = liveHeaderBlock(info, "CAM1");
    std::memcpy(&audioFlag, withSound.data() + SDK_HEADER_AUDIO_FLAG_OFFSET, 2);
    EXPECT_EQ(audioFlag, 1);
    const std::uint8_t* audio = withSound.data() + SDK_HEADER_AUDIO_BLOCK_OFFSET;
    EXPECT_EQ(std::memcmp(audio, "PCMA", 4), 0);
    EXPECT_EQ(audio[4] | audio[5] << 8, 8000);
    EXPECT_EQ(audio[8], 1);
}

} // namespace
