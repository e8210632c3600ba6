#ifndef FWLIBC_TIME_H
#define FWLIBC_TIME_H
#include "_fwlibc.h"
FWLIBC_BEGIN
/* There is no clock for the libraries: time and clock report failure, the
   conversions give null. */
typedef long long time_t;
typedef long clock_t;
#define CLOCKS_PER_SEC 1000
struct tm {
  int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
};
time_t time(time_t *);
clock_t clock(void);
struct tm *gmtime(const time_t *);
struct tm *localtime(const time_t *);
struct tm *gmtime_r(const time_t *, struct tm *);
time_t mktime(struct tm *);
FWLIBC_END
#endif
