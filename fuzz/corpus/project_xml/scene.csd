<GameFile>
  <PropertyGroup Name="scene" Type="Node" Version="3.10.0.0" />
  <Content ctype="GameProjectContent">
    <Content>
      <ObjectData Name="root" ctype="GameNodeObjectData">
        <Size X="240" Y="160" />
        <Children>
          <AbstractNodeData Name="fileSprite" Tag="11" ActionTag="101" ctype="SpriteObjectData">
            <Size X="20" Y="20" />
            <AnchorPoint ScaleX="0.5000" ScaleY="0.5000" />
            <Position X="40" Y="40" />
            <FileData Type="Normal" Path="red.png" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="frameSprite" Tag="12" ActionTag="102" ctype="SpriteObjectData">
            <Size X="20" Y="20" />
            <AnchorPoint ScaleX="0.5000" ScaleY="0.5000" />
            <Position X="100" Y="40" />
            <FileData Type="PlistSubImage" Path="green_cell.png" Plist="cells.plist" />
          </AbstractNodeData>
          <AbstractNodeData Name="missing" ctype="SpriteObjectData">
            <AnchorPoint ScaleX="0.5000" ScaleY="0.5000" />
            <Position X="40" Y="120" />
            <FileData Type="Normal" Path="nowhere.png" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="under" ctype="SpriteObjectData">
            <Size X="20" Y="20" />
            <AnchorPoint ScaleX="0.5000" ScaleY="0.5000" />
            <Position X="160" Y="40" />
            <FileData Type="PlistSubImage" Path="yellow_cell.png" Plist="cells.plist" />
          </AbstractNodeData>
          <AbstractNodeData Name="over" ctype="SpriteObjectData">
            <Size X="20" Y="20" />
            <AnchorPoint ScaleX="0.5000" ScaleY="0.5000" />
            <Position X="160" Y="40" />
            <CColor A="128" R="255" G="255" B="255" />
            <FileData Type="Normal" Path="blue.png" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="single" Tag="5" ctype="SingleNodeObjectData">
            <Position X="10" Y="10" />
            <Children>
              <AbstractNodeData Name="rotated" RotationSkewX="30" RotationSkewY="30" ctype="SingleNodeObjectData" />
            </Children>
          </AbstractNodeData>
          <AbstractNodeData Name="project" Tag="9" ctype="ProjectNodeObjectData">
            <Position X="200" Y="120" />
            <Scale ScaleX="1" ScaleY="1" />
            <FileData Type="Normal" Path="inner.csd" Plist="" />
          </AbstractNodeData>
          <AbstractNodeData Name="nobody" ctype="NoSuchThingObjectData">
            <Children>
              <AbstractNodeData Name="orphan" ctype="SingleNodeObjectData" />
            </Children>
          </AbstractNodeData>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>
