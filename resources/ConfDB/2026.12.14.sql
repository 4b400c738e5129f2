/* Deleting a user or a group takes its memberships and its grants with it, so a deleted group's grants never
   stay effective for its former members. The user event log keeps the rows of deleted users. */

/* Memberships and grants left behind by earlier deletions go first. */
DELETE FROM GROUPS G
WHERE NOT EXISTS (SELECT 1 FROM USERS U WHERE U.ID = G.GROUPID)
   OR NOT EXISTS (SELECT 1 FROM USERS U WHERE U.ID = G.USERID);
DELETE FROM PRIVILEGIES P
WHERE NOT EXISTS (SELECT 1 FROM USERS U WHERE U.ID = P.USERID);
COMMIT;

SET TERM ^ ;

CREATE TRIGGER USERS_AD0 FOR USERS ACTIVE AFTER DELETE POSITION 0 AS
BEGIN
    DELETE FROM GROUPS WHERE GROUPID = OLD.ID OR USERID = OLD.ID;
    DELETE FROM PRIVILEGIES WHERE USERID = OLD.ID;
END^

SET TERM ; ^
COMMIT;
