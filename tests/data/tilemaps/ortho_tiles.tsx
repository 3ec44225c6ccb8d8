<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" name="ortho" tilewidth="16" tileheight="16" spacing="2" margin="1" tilecount="8" columns="4">
  <image source="ortho_tiles.png" width="72" height="36"/>
 <tile id="2">
  <properties>
   <property name="kind" value="water"/>
  </properties>
 </tile>
</tileset>
