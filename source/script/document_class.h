// The document object of every page's scripts: title, address, cookie,
// protocol, colours passed on to the BODY, writing into the page, finding
// elements by id, and named elements as properties.
#pragma once

void RegisterDocumentClass();
