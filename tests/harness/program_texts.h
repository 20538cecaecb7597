// The program's texts as the harness expects them, in code page 1252.
#pragma once

#include <string>

// Scenarios compare these byte for byte with a box's caption and text, so accented letters are
// single-byte escapes.
inline const std::string kMainCaption = "Teste";
inline const std::string kWorkerCaption = "Thread";
inline const std::string kGreeting = "Aplicativo thread";
inline const std::string kAnnouncement = "Vamos criar o thread!";
inline const std::string kCreationFailed = "Falha em criar o thread!";
// A hex escape takes in every hex digit after it; here the space ends it.
inline const std::string kWaitOver = "J\xE1 esperamos bastante...";
inline const std::string kCannotOpen = "Imposs\xEDvel abrir o arquivo";
inline const std::string kCannotRead = "N\xE3o foi poss\xEDvel ler o arquivo at\xE9 o fim";
