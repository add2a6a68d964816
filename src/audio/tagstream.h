#pragma once

// A recording as TagLib reads its tags: the file's own bytes, but that each compressed ID3v2 frame which
// would cost past what real tags need is marked as encrypted, so that TagLib keeps it unread. TagLib reads a
// tag's header where the tag begins before it reads the frames, so a tag is looked at when a read begins at
// one, in whatever kind of file it is. Boxes of an MP4 file that nest deeper than real files nest them are
// shown as free boxes.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <taglib/tfilestream.h>

namespace audio {

class TagStream final : public TagLib::IOStream {
public:
    explicit TagStream(const std::string& path);

    TagLib::FileName name() const override { return file.name(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    bool readOnly() const override { return true; }
    bool isOpen() const override { return file.isOpen(); }
    void seek(long offset, Position from) override { file.seek(offset, from); }
    long tell() const override { return file.tell(); }
    long length() override { return file.length(); }

    // Tags are only read.
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    void truncate(long) override {}

private:
    void lookAtTag(long start);

    TagLib::FileStream file;
    std::set<long> tagsSeen;
    // Bytes shown in place of the file's own, by position.
    std::map<long, uint8_t> overlay;
};

} // namespace audio
