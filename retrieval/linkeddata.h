#pragma once

#include <string>
#include <string_view>
#include <vector>

// The schema.org VideoObjects of a page's linked data (a <script type="application/ld+json">):
// the object alone, in an array, in an "@graph" or inside another object. Pure, no I/O.

struct LinkedDataVideo {
    std::string_view Written;    // contentUrl as the script writes it, escapes and all
    std::string ContentUrl;      // the same with its JSON escapes decoded
    std::string EncodingFormat;  // the object's encodingFormat, when a string
};

// Each VideoObject with a contentUrl, an object before the objects around it. Malformed JSON is
// read up to its first fault; more than one value in a script is read one after another.
std::vector<LinkedDataVideo> FindLinkedDataVideos(std::string_view script);
