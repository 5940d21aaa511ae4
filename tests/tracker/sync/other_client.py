#!/usr/bin/python3
"""Another program's side of a task collection, through python3-caldav:
adds and edits tasks the way phones and desktop calendars write them.

Usage: other_client.py URL add UID SUMMARY
       other_client.py URL edit SUMMARY NEW-SUMMARY
       other_client.py URL show SUMMARY
"""
import sys

import caldav
import icalendar

PHONE_TODO = """BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Other client//EN
BEGIN:VTODO
UID:{uid}
DTSTAMP:20261201T080000Z
LAST-MODIFIED:20261201T080000Z
SUMMARY:{summary}
PRIORITY:3
CATEGORIES:ERRANDS,PHONE
RRULE:FREQ=WEEKLY;BYDAY=MO
X-PHONE-COLOR:#ff8800
BEGIN:VALARM
ACTION:DISPLAY
DESCRIPTION:Reminder
TRIGGER:-PT15M
END:VALARM
END:VTODO
END:VCALENDAR
"""


def main():
    url, command = sys.argv[1], sys.argv[2]
    calendar = caldav.DAVClient(url).calendar(url=url)
    if command == "add":
        calendar.save_todo(PHONE_TODO.format(uid=sys.argv[3], summary=sys.argv[4]))
    elif command == "edit":
        for todo in calendar.todos(include_completed=True):
            component = todo.icalendar_component
            if str(component.get("summary")) == sys.argv[3]:
                component["summary"] = sys.argv[4]
                component.add("x-phone-color", "#00aa00")
                alarm = icalendar.Alarm()
                alarm.add("action", "DISPLAY")
                alarm.add("description", "Soon")
                alarm.add("trigger", icalendar.vDuration.from_ical("-PT1H"))
                component.add_component(alarm)
                todo.save()
                return
        sys.exit("no task " + sys.argv[3])
    elif command == "show":
        shown = False
        for todo in calendar.todos(include_completed=True):
            if str(todo.icalendar_component.get("summary")) == sys.argv[3]:
                sys.stdout.write(todo.data)
                shown = True
        if not shown:
            sys.exit("no task " + sys.argv[3])
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
