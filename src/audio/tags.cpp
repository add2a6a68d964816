/*
 * Hands TagLib a TagStream in place of the path, so that TagLib sees the patched bytes of a
 * recording and not the raw ones. The title and artist come through FileRef, which picks the
 * format itself, while the cover is taken by a reader chosen from the file's extension. Both
 * public functions check for the file before they open a stream of their own.
 */
#include "audio/tags.h"

#include "audio/errors.h"
#include "audio/tagstream.h"
#include "utils/files.h"
#include "utils/log.h"
#include "xaudio/path.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>

namespace audio {

namespace {

constexpr bool WithAudioProperties = false;
constexpr bool AsUTF8 = true;

TagLib::ByteVector coverOfMP3(TagLib::IOStream& stream) {
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), WithAudioProperties);
    const TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    if (!tag || tag->frameList("APIC").isEmpty()) return {};

    // A frame that is encrypted or damaged has another class.
    const auto* frame =
        dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(tag->frameList("APIC").front());
    // Only the first picture frame counts: if it fails the cast, the result is empty even when a
    // sound one follows.
    return frame ? frame->picture() : TagLib::ByteVector();
}

TagLib::ByteVector coverOfM4A(TagLib::IOStream& stream) {
    const TagLib::MP4::File file(&stream, WithAudioProperties);
    if (!file.tag() || !file.tag()->contains("covr")) return {};

    const TagLib::MP4::CoverArtList covers = file.tag()->item("covr").toCoverArtList();
    return covers.isEmpty() ? TagLib::ByteVector() : covers.front().data();
}

} // namespace

nlohmann::json getTags(const std::string& path) {
    if (!utils::fileExists(path)) {
        logger::error << "There is no file to read tags from at " << path << "\n";
        throw AudioErr::Read;
    }

    TagStream stream(path);
    // FileRef does not own the stream, so the stream is declared first and outlives it.
    const TagLib::FileRef file(&stream, WithAudioProperties);
    const TagLib::Tag* tag = file.tag();
    if (!tag) {
        logger::error << "The file at " << path << " is of no format that holds tags"
                      << "\n";
        throw AudioErr::Decode;
    }
    // A file of a known format without a title gives an empty string, not an error.
    return {{"title", tag->title().toCString(AsUTF8)}, {"artist", tag->artist().toCString(AsUTF8)}};
}

bool saveArtwork(const std::string& audioPath, const std::string& imagePath) {
    if (!utils::fileExists(audioPath)) {
        logger::error << "There is no file to take a cover from at " << audioPath << "\n";
        return false;
    }
    // Writing the cover would otherwise replace the recording itself.
    if (utils::isSameFile(audioPath, imagePath)) return false;

    TagStream stream(audioPath);
    const std::string extension = xaudio::extensionOf(audioPath);
    TagLib::ByteVector picture;
    if (extension == "mp3") picture = coverOfMP3(stream);
    if (extension == "m4a") picture = coverOfM4A(stream);
    // Any other extension leaves the picture empty, and then no image is written.
    return !picture.isEmpty() && utils::writeFile(imagePath, {picture.data(), picture.size()});
}

} // namespace audio
