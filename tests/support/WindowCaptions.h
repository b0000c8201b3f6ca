// The 22 captions of the main window in both languages (the control id is the text id), for
// the string-table tests and the window's language tests alike.
#pragma once

struct TextInBothLanguages {
  int id;
  const char* english;
  const char* russian;
};

inline constexpr TextInBothLanguages WINDOW_CAPTIONS[] = {
    {2021, "Refresh", "Обновить"},
    {2001, "Read clip <-", "Считать видеоклип <-"},
    {2002, "Format", "Форматировать"},
    {2003, "Abort", "Прервать"},
    {2004, "Write clip ->", "Записать видеоклип ->"},
    {2005, "Delete clip", "Удалить видеоклип"},
    {2008, "Preview clip", "Смотреть видеоклип"},
    {2007, "Preview", "Просмотр"},
    {2006, "Open clip", "Открыть видеоклип"},
    {2025, "Loop", "Цикл"},
    {2017, "Create clock", "Создать часы"},
    {2020, "Write clock from file", "Записать часы из файла"},
    {2019, "Read clock to file", "Считать часы в файл"},
    {2009, "Clip", "Видеоклип"},
    {2010, "File", "Файл"},
    {2011, "Total", "Объем"},
    {2012, "Memory cards", "Карты памяти"},
    {2013, "Current memory card", "Текущая карта памяти"},
    {2014, "Capacity", "Емкость"},
    {2015, "Free", "Свободно"},
    {2016, "Clips", "Видеоклипы"},
    {2018, "Clock", "Часы"},
};
