/*
 * Counts the values, members and nesting of a workspace's JSON text without parsing it, and words
 * the first ceiling they pass. The text is walked byte by byte, brackets moving the depth and the
 * way to the beats up and down together. All state lives in the measure, so a text may be cut
 * anywhere between calls, even inside a key.
 */
#include "scoreio/formats/vld/format.h"

#include <algorithm>

namespace scoreio {

void WorkspaceMeasure::add(std::string_view piece) {
    for (const char c : piece) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
                keyMatches = false;
            } else if (c == '"') {
                inString = false;
                // A mere prefix fails on length: "track" matches letter by letter but has 5 of the
                // 6 wanted.
                if (inKey) keyOnWay[depth] = keyMatches && keyLength == wanted.size();
                inKey = false;
            } else if (inKey && keyMatches) {
                keyMatches = keyLength < wanted.size() && wanted[keyLength] == c;
                ++keyLength;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            inKey = expectsKey && onWay == depth && depth < BeatsDepth;
            expectsKey = false;
            if (inKey) {
                wanted = Way[depth];
                keyLength = 0;
                keyMatches = true;
            }
            break;
        case '{':
        case '[':
            // A bracket stands for the first value inside it and each comma for one more, so [5,7]
            // counts 2; an empty list still counts 1.
            ++measured.all.values;
            if (inBeats()) ++measured.beatValues;
            open(c);
            break;
        case '}':
        case ']': close(); break;
        case ',':
            ++measured.all.values;
            if (inBeats()) ++measured.beatValues;
            expectsKey = depth <= BeatsDepth && opened[depth] == '{';
            break;
        case ':':
            ++measured.all.members;
            if (inBeats()) ++measured.beatMembers;
            break;
        default: break;
        }
    }
}

void WorkspaceMeasure::open(char c) {
    measured.all.depth = std::max<int64_t>(measured.all.depth, ++depth);
    expectsKey = c == '{';
    // Deeper levels have no slot in the arrays.
    if (depth > BeatsDepth) return;
    opened[depth] = c;
    keyOnWay[depth] = false;
    const bool isList = depth % 2 == 0;
    // Odd depths must be objects, even ones lists under the right key: '[' after "tracks" at depth
    // 2 lifts onWay from 1 to 2.
    if (onWay == depth - 1 && c == (isList ? '[' : '{') && (!isList || keyOnWay[depth - 1])) onWay = depth;
}

void WorkspaceMeasure::close() {
    expectsKey = false;
    // A stray closing bracket must not take the depth below zero.
    if (depth == 0) return;
    --depth;
    onWay = std::min(onWay, depth);
}

std::string passed(const char* what, uint64_t amount, uint64_t ceiling) {
    if (amount <= ceiling) return {};
    return std::to_string(amount) + " " + what + ", past the ceiling of " + std::to_string(ceiling);
}

std::string passedCeiling(const WorkspaceShape& shape) {
    // The difference cannot wrap, as a beat value is counted only along with the total.
    std::string found =
        passed("values outside the beats", shape.all.values - shape.beatValues, MaxWorkspaceValues);
    if (found.empty())
        found =
            passed("members outside the beats", shape.all.members - shape.beatMembers, MaxWorkspaceValues);
    if (found.empty()) found = passed("values in the beats", shape.beatValues, MaxWorkspaceBeatValues);
    return found;
}

std::string passedCeiling(std::string_view text) {
    // Checked first, so that an overlong text is not walked.
    if (text.size() > MaxWorkspaceText) return passed("bytes of text", text.size(), MaxWorkspaceText);
    return passedCeiling(measureWorkspace(text));
}

WorkspaceShape measureWorkspace(std::string_view text) {
    WorkspaceMeasure measure;
    measure.add(text);
    return measure.shape();
}

} // namespace scoreio
