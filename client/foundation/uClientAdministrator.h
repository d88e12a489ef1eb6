#pragma once

// Whether the logged-in user is an administrator: the access level of its
// account, read from the server, is named exactly "Admin" (letter case
// counts), the rule the server's call policy applies. False while no
// logged-in user is cached or its level is unknown to the server; a failed
// call raises its error. Window thread only: it calls on the main
// connection and reads the process's user cache.
bool LoggedInUserIsAdministrator();
