/*
 * Turns WebDAV and CalDAV replies into plain structs and builds the XML bodies of the requests
 * that ask for them. read_multistatus() parses a body with libxml2 and passes each response to
 * read_response(), which hands the properties of successful propstats to read_property(). The
 * structs hold copies, so nothing in them points into the document, which is freed on return.
 * Request bodies are put together as strings, with tokens and hrefs going through escaped(). The
 * functions share no changing state and need no order of calls.
 */
#include "tracker/sync/webdav_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tracker {

namespace {

constexpr const char* dav = "DAV:";
constexpr const char* caldav = "urn:ietf:params:xml:ns:caldav";

struct DocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

// Compares the namespace and not the prefix, so d:href and an unprefixed href in a default "DAV:"
// namespace both match. The type test comes first because the children of an element also include
// text nodes, such as the line breaks between tags.
bool is(const xmlNode* node, const char* space, const char* name) {
    return node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), space) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::string text_of(const xmlNode* node) {
    // Gives a newly allocated string joining the text of all descendants, which has to be released
    // with xmlFree().
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    // A non-blank character was found above, so the search from the end succeeds too. For "  ab\n"
    // the first is at 2 and the last at 3, giving length 2.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "HTTP/1.1 404 Not Found" → 404.
long status_of(const std::string& line) {
    // A line without a space, or with no number after it, gives 0, which read_response() treats as
    // unsuccessful because it lies outside 200 to 299.
    const std::size_t space = line.find(' ');
    return space == std::string::npos ? 0 : std::strtol(line.c_str() + space + 1, nullptr, 10);
}

// For properties whose value is an href element inside them. The first one counts; without one the
// result is empty.
std::string href_in(const xmlNode* property) {
    for (const xmlNode* child = property->children; child != nullptr; child = child->next) {
        if (is(child, dav, "href")) {
            return trimmed(text_of(child));
        }
    }
    return {};
}

void read_property(const xmlNode* property, DavResource& resource) {
    if (is(property, dav, "getetag")) {
        resource.etag = trimmed(text_of(property));
    } else if (is(property, caldav, "calendar-data")) {
        // Not trimmed, unlike the other values: the iCalendar text is kept as the XML holds it,
        // line breaks included.
        resource.calendar_data = text_of(property);
    } else if (is(property, dav, "displayname")) {
        resource.display_name = trimmed(text_of(property));
    } else if (is(property, dav, "sync-token")) {
        resource.sync_token = trimmed(text_of(property));
    } else if (is(property, dav, "current-user-principal")) {
        resource.principal = href_in(property);
    } else if (is(property, caldav, "calendar-home-set")) {
        resource.calendar_home = href_in(property);
    } else if (is(property, dav, "resourcetype")) {
        for (const xmlNode* kind = property->children; kind != nullptr; kind = kind->next) {
            // A resource type lists several kinds side by side, and a calendar is both a
            // collection and a calendar, so a flag once set must survive the kinds that follow.
            resource.is_collection = resource.is_collection || is(kind, dav, "collection");
            resource.is_calendar = resource.is_calendar || is(kind, caldav, "calendar");
        }
    } else if (is(property, caldav, "supported-calendar-component-set")) {
        for (const xmlNode* comp = property->children; comp != nullptr; comp = comp->next) {
            if (is(comp, caldav, "comp")) {
                xmlChar* name = xmlGetProp(comp, reinterpret_cast<const xmlChar*>("name"));
                if (name != nullptr) {
                    resource.components.emplace_back(reinterpret_cast<const char*>(name));
                    xmlFree(name);
                }
            }
        }
    }
}

DavResource read_response(const xmlNode* response) {
    DavResource resource;
    bool found_properties = false;
    for (const xmlNode* child = response->children; child != nullptr; child = child->next) {
        if (is(child, dav, "href")) {
            resource.href = trimmed(text_of(child));
        } else if (is(child, dav, "status")) {
            resource.status = status_of(trimmed(text_of(child)));
        } else if (is(child, dav, "propstat")) {
            // A propstat without a status line counts as successful. The verdict waits until all
            // its parts are read, because the status usually follows the properties.
            long status = 200;
            const xmlNode* properties = nullptr;
            for (const xmlNode* part = child->children; part != nullptr; part = part->next) {
                if (is(part, dav, "status")) {
                    status = status_of(trimmed(text_of(part)));
                } else if (is(part, dav, "prop")) {
                    properties = part;
                }
            }
            // Properties the server lacks come in a propstat of their own (404).
            if (status >= 200 && status < 300 && properties != nullptr) {
                found_properties = true;
                for (const xmlNode* property = properties->children; property != nullptr;
                     property = property->next) {
                    read_property(property, resource);
                }
            } else if (!found_properties) {
                // Kept only while no propstat has succeeded: a response with nothing but a 404
                // propstat ends as 404.
                resource.status = status;
            }
        }
    }
    // Done last, so the order of the propstats does not matter: found properties outweigh a failed
    // propstat or a status on the response itself.
    if (found_properties) {
        resource.status = 200;
    }
    return resource;
}

// Fits element content only, as quotes are left alone and would break an attribute. "a<b&c"
// becomes "a&lt;b&amp;c".
std::string escaped(const std::string& text) {
    std::string result;
    for (const char c : text) {
        switch (c) {
            case '&':
                result += "&amp;";
                break;
            case '<':
                result += "&lt;";
                break;
            case '>':
                result += "&gt;";
                break;
            default:
                result += c;
        }
    }
    return result;
}

}  // namespace

std::optional<Multistatus> read_multistatus(std::string_view xml) {
    // XML_PARSE_NOENT is left out on purpose of the entity rule: adding it would make libxml2
    // substitute entities. XML_PARSE_HUGE lifts the parser's built-in size limits, which a large
    // calendar reply could reach.
    std::unique_ptr<xmlDoc, DocumentFree> document(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "multistatus.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE));
    if (!document) {
        return std::nullopt;
    }
    const xmlNode* root = xmlDocGetRootElement(document.get());
    // Well-formed XML with another root, such as an XHTML error page, is turned away here.
    if (root == nullptr || !is(root, dav, "multistatus")) {
        return std::nullopt;
    }
    Multistatus result;
    for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
        if (is(child, dav, "response")) {
            result.resources.push_back(read_response(child));
        } else if (is(child, dav, "sync-token")) {
            // This token stands beside the responses and belongs to the whole report; the one in
            // read_property() is a property of a single resource.
            result.sync_token = trimmed(text_of(child));
        }
    }
    return result;
}

// Level 1 asks for the collection's direct members only. With an empty token the server reports
// all members, as for a first sync.
std::string sync_collection_request(const std::string& token) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<D:sync-collection xmlns:D=\"DAV:\"><D:sync-token>" +
           escaped(token) +
           "</D:sync-token><D:sync-level>1</D:sync-level>"
           "<D:prop><D:getetag/></D:prop></D:sync-collection>";
}

// An href may contain "&" and would break the XML unescaped. An empty list still gives a body, but
// one that names no item.
std::string multiget_request(const std::vector<std::string>& hrefs) {
    std::string body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<C:calendar-multiget xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
        "<D:prop><D:getetag/><C:calendar-data/></D:prop>";
    for (const auto& href : hrefs) {
        body += "<D:href>" + escaped(href) + "</D:href>";
    }
    return body + "</C:calendar-multiget>";
}

// The resource type is asked for as well, so that a collection in the answer can be told from the
// items.
std::string etag_propfind_request() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:getetag/><D:resourcetype/></D:prop>"
           "</D:propfind>";
}

std::string collection_propfind_request() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop>"
           "<D:resourcetype/><D:displayname/><C:supported-calendar-component-set/>"
           "</D:prop></D:propfind>";
}

std::string principal_propfind_request() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop>"
           "<D:current-user-principal/><C:calendar-home-set/>"
           "</D:prop></D:propfind>";
}

}  // namespace tracker
